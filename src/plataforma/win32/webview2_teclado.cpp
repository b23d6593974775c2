// The host's chords before the page (AcceleratorKeyPressed, which WebView2 raises for keys with
// Ctrl or Alt, the function keys and the like while its page has the keyboard), and the view's
// zoom and sound.
#include "comum/log.h"
#include "plataforma/win32/webview2_views.h"

namespace miru::plataforma::win32 {

namespace {

// TeclaPressionada's name of a virtual key ("" for the keys the host never takes).
std::string nome_da_tecla(UINT tecla) {
    if (tecla >= '0' && tecla <= '9') return std::string(1, static_cast<char>(tecla));
    if (tecla >= VK_NUMPAD0 && tecla <= VK_NUMPAD9) return std::string(1, static_cast<char>('0' + tecla - VK_NUMPAD0));
    if (tecla >= 'A' && tecla <= 'Z') return std::string(1, static_cast<char>(tecla));
    switch (tecla) {
        case VK_TAB: return "Tab";
        case VK_NEXT: return "PageDown";
        case VK_PRIOR: return "PageUp";
        case VK_F1: return "F1";
        case VK_OEM_PLUS:  // "=" and "+" on US and Brazilian keyboards alike
        case VK_ADD: return "+";
        case VK_OEM_MINUS:
        case VK_SUBTRACT: return "-";
        case VK_OEM_2:   // "/?" on a US keyboard
        case VK_DIVIDE:
        case 0xC1: return "/";  // VK_ABNT_C1: "/?" of the Brazilian ABNT2 keyboard
        default: return {};
    }
}

bool apertada(int tecla) { return (GetKeyState(tecla) & 0x8000) != 0; }

}  // namespace

void WebviewWebView2::ligar_teclado() {
    std::weak_ptr<WebviewWebView2> fraca = weak_from_this();
    EventRegistrationToken token{};
    const HRESULT hr = controlador_->add_AcceleratorKeyPressed(
        manipulador<ICoreWebView2AcceleratorKeyPressedEventHandler>(
            [fraca](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) -> HRESULT {
                auto view = fraca.lock();
                if (!view || view->fechada_) return S_OK;
                COREWEBVIEW2_KEY_EVENT_KIND tipo{};
                if (FAILED(args->get_KeyEventKind(&tipo))) return S_OK;
                if (tipo != COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN && tipo != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN)
                    return S_OK;
                UINT virtual_key = 0;
                if (FAILED(args->get_VirtualKey(&virtual_key))) return S_OK;
                TeclaPressionada tecla;
                tecla.tecla = nome_da_tecla(virtual_key);
                if (tecla.tecla.empty()) return S_OK;
                // The event carries no modifiers: the keyboard's state when the key went down.
                tecla.ctrl = apertada(VK_CONTROL);
                tecla.shift = apertada(VK_SHIFT);
                tecla.alt = apertada(VK_MENU) || apertada(VK_LWIN) || apertada(VK_RWIN);
                tecla.rotulo = view->opcoes_.rotulo;
                if (view->dona_.teclar(tecla)) args->put_Handled(TRUE);
                return S_OK;
            })
            .Get(),
        &token);
    if (FAILED(hr))
        registrar("[miru] falha ao ligar AcceleratorKeyPressed em " + opcoes_.rotulo + ": " + texto_do_hresult(hr));
}

void WebviewWebView2::definir_zoom(double fator) {
    if (do_app_) return;  // the app's own page never zooms
    zoom_ = fator;
    aplicar_zoom_e_som();
}

void WebviewWebView2::silenciar(bool sem_som) {
    sem_som_ = sem_som;
    aplicar_zoom_e_som();
}

void WebviewWebView2::aplicar_zoom_e_som() {
    if (!controlador_ || !webview_) return;
    if (!do_app_)
        if (const HRESULT hr = controlador_->put_ZoomFactor(zoom_); FAILED(hr))
            registrar("[miru] zoom nao aplicado em " + opcoes_.rotulo + ": " + texto_do_hresult(hr));
    ComPtr<ICoreWebView2_8> com_som;
    if (FAILED(webview_.As(&com_som)) || !com_som) {
        if (sem_som_) registrar("[miru] WebView2 sem IsMuted; " + opcoes_.rotulo + " segue com som");
        return;
    }
    com_som->put_IsMuted(sem_som_ ? TRUE : FALSE);
}

}  // namespace miru::plataforma::win32
