// What keeps the numbers in sight outside the page: an account page's title (its unread count),
// the window's title and the tray's tooltip and menu, changed while the client runs.
#include "plataforma/win32/plataforma_win32.h"

#include <algorithm>
#include <iterator>

#include <shellapi.h>

#include "comum/log.h"
#include "plataforma/win32/texto.h"

namespace miru::plataforma::win32 {

Resultado<void> WebviewWebView2::ao_mudar_titulo(std::function<void(const std::string&)> tratador) {
    if (fechada_) return erro("webview fechada");
    ao_mudar_titulo_ = std::move(tratador);
    return sucesso();
}

void WebviewWebView2::ligar_titulo() {
    std::weak_ptr<WebviewWebView2> fraca = weak_from_this();
    EventRegistrationToken token{};
    const HRESULT hr = webview_->add_DocumentTitleChanged(
        manipulador<ICoreWebView2DocumentTitleChangedEventHandler>([fraca](ICoreWebView2* origem, IUnknown*) -> HRESULT {
            auto view = fraca.lock();
            if (!view || view->fechada_ || !view->ao_mudar_titulo_ || origem == nullptr) return S_OK;
            LPWSTR titulo = nullptr;
            if (FAILED(origem->get_DocumentTitle(&titulo))) return S_OK;
            auto tratador = view->ao_mudar_titulo_;  // the handler may close this view
            tratador(tomar_texto(titulo));
            return S_OK;
        }).Get(),
        &token);
    if (FAILED(hr))
        registrar("[miru] falha ao ligar DocumentTitleChanged em " + opcoes_.rotulo + ": " + texto_do_hresult(hr));
}

void JanelaWin32::definir_titulo(const std::string& titulo) {
    if (hwnd_) SetWindowTextW(hwnd_, largo(titulo).c_str());
}

HMENU PlataformaWin32::menu_da_bandeja() const {
    if (!bandeja_) return nullptr;
    HMENU menu = CreatePopupMenu();
    const auto& itens = bandeja_->opcoes.itens;
    for (std::size_t i = 0; i < itens.size(); ++i) {
        const auto& item = itens[i];
        if (item.id.empty() && item.texto.empty()) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        // A heading (no id) is shown, not chosen.
        const UINT estado = item.id.empty() ? MF_STRING | MF_GRAYED : MF_STRING;
        AppendMenuW(menu, estado, kPrimeiroItemDoMenu + i, largo(item.texto).c_str());
    }
    return menu;
}

Resultado<void> PlataformaWin32::atualizar_bandeja(const std::string& dica, const std::vector<ItemDeMenu>& itens) {
    if (!bandeja_) return erro("a bandeja ainda nao existe");
    bandeja_->opcoes.dica = dica;
    bandeja_->opcoes.itens = itens;  // the menu is made from them each time it opens
    NOTIFYICONDATAW dados{};
    dados.cbSize = sizeof dados;
    dados.hWnd = oculta_;
    dados.uID = kIdDoIconeDaBandeja;
    dados.uFlags = NIF_TIP | NIF_SHOWTIP;
    const std::wstring texto = largo(dica);
    const std::size_t n = std::min(texto.size(), std::size(dados.szTip) - 1);
    texto.copy(dados.szTip, n);
    dados.szTip[n] = L'\0';
    if (!Shell_NotifyIconW(NIM_MODIFY, &dados)) return erro("dica da bandeja nao atualizada");
    return sucesso();
}

}  // namespace miru::plataforma::win32
