// The tray icon, its menu and the notifications shown from it. On Windows 10 and 11 the shell
// shows a tray notification as a toast (and keeps it in the notification centre); older systems
// show it as a balloon.
#include "plataforma/win32/plataforma_win32.h"

#include <shellapi.h>

#include "comum/log.h"
#include "plataforma/win32/icone_png.h"
#include "plataforma/win32/texto.h"

namespace miru::plataforma::win32 {

namespace {

constexpr UINT kIdDoIcone = PlataformaWin32::kIdDoIconeDaBandeja;
// Notices the shell has not yet ended: more than this are old news.
constexpr std::size_t kAvisosGuardados = 32;

// Fits the text into a fixed shell field, cutting it to N - 1 units so the terminator has room:
// szTip has 128, so a hint keeps at most 127.
template <std::size_t N>
void copiar(wchar_t (&destino)[N], const std::string& texto) {
    const std::wstring w = largo(texto);
    const std::size_t n = std::min(w.size(), N - 1);
    w.copy(destino, n);
    destino[n] = L'\0';
}

// The window and uID together identify the icon to the shell, so adding it, changing it and
// notifying must start from this same pair.
NOTIFYICONDATAW dados_do_icone(HWND janela) {
    NOTIFYICONDATAW dados{};
    dados.cbSize = sizeof dados;
    dados.hWnd = janela;
    dados.uID = kIdDoIcone;
    return dados;
}

// The executable's icon 32512 at the tray's size, else the PNG the host gave.
HICON carregar_icone(const std::string& png, bool& proprio) {
    const int lado = GetSystemMetrics(SM_CXSMICON) ? GetSystemMetrics(SM_CXSMICON) : 32;
    proprio = false;
    if (auto* icone = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(32512),
                                                    IMAGE_ICON, lado, lado, LR_DEFAULTCOLOR)))
        return icone;
    // The flag tells criar_bandeja() to destroy this handle itself if the icon cannot be added.
    proprio = true;
    return icone_de_png(png, lado);
}

}  // namespace

Resultado<void> PlataformaWin32::criar_bandeja(const OpcoesBandeja& opcoes) {
    if (bandeja_) return erro("bandeja ja criada");
    auto bandeja = std::make_unique<Bandeja>();
    bandeja->opcoes = opcoes;
    bandeja->icone = carregar_icone(opcoes.icone_png, bandeja->icone_proprio);
    if (bandeja->icone == nullptr) return erro("icone padrao ausente");
    // adicionar_icone() reads the icon and hint from bandeja_, so it is set first and reset on
    // failure, which lets a later call try again.
    bandeja_ = std::move(bandeja);
    if (!adicionar_icone()) {
        if (bandeja_->icone_proprio) DestroyIcon(bandeja_->icone);
        bandeja_.reset();
        return erro("icone da bandeja nao criado");
    }
    return sucesso();
}

bool PlataformaWin32::adicionar_icone() {
    NOTIFYICONDATAW dados = dados_do_icone(oculta_);
    dados.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE | NIF_SHOWTIP;
    dados.uCallbackMessage = kMensagemBandeja;
    dados.hIcon = bandeja_->icone;
    copiar(dados.szTip, bandeja_->opcoes.dica);
    if (!Shell_NotifyIconW(NIM_ADD, &dados)) return false;
    // Version 4 puts the event in the low word of lParam, where tratar_oculta() reads it. It has
    // to be set after each NIM_ADD, including the one that follows an Explorer restart.
    dados.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &dados);
    return true;
}

void PlataformaWin32::notificar(const std::string& titulo, const std::string& corpo, std::function<void()> ao_clicar) {
    if (!bandeja_) {
        registrar("[miru] aviso nao mostrado: sem icone na bandeja");
        return;
    }
    NOTIFYICONDATAW dados = dados_do_icone(oculta_);
    dados.uFlags = NIF_INFO;
    dados.dwInfoFlags = NIIF_USER | NIIF_LARGE_ICON;
    copiar(dados.szInfoTitle, titulo);
    copiar(dados.szInfo, corpo);
    if (!Shell_NotifyIconW(NIM_MODIFY, &dados)) {
        registrar("[miru] aviso nao mostrado");
        return;
    }
    // Its click waits in line until the shell shows it (NIN_BALLOONSHOW).
    avisos_na_fila_.push_back({std::move(ao_clicar)});
    if (avisos_na_fila_.size() > kAvisosGuardados) avisos_na_fila_.pop_front();
}

// The shell shows a tray icon's notices one after the other, in order, and ends each one with a
// timeout, a hide or a click: a click is always the shown one's (or, when the shell did not say
// it showed one, the oldest still waiting). A notice clicked later in the notification centre
// cannot be told apart: it opens nothing rather than another account.
bool PlataformaWin32::tratar_aviso(UINT evento) {
    auto o_mostrado = [this]() -> std::optional<Aviso> {
        if (aviso_mostrado_) return std::exchange(aviso_mostrado_, std::nullopt);
        if (avisos_na_fila_.empty()) return std::nullopt;
        Aviso aviso = std::move(avisos_na_fila_.front());
        avisos_na_fila_.pop_front();
        return aviso;
    };
    switch (evento) {
    case NIN_BALLOONSHOW:
        // The next in line; one shown before it has ended (replaced).
        if (!avisos_na_fila_.empty()) {
            aviso_mostrado_ = std::move(avisos_na_fila_.front());
            avisos_na_fila_.pop_front();
        }
        return true;
    case NIN_BALLOONUSERCLICK:
        if (auto aviso = o_mostrado(); aviso && aviso->ao_clicar) aviso->ao_clicar();
        return true;
    case NIN_BALLOONTIMEOUT:
    case NIN_BALLOONHIDE:
        (void)o_mostrado();
        return true;
    default:
        return false;
    }
}

void PlataformaWin32::mostrar_menu() {
    HMENU menu = menu_da_bandeja();
    if (!menu) return;
    // The items as this menu shows them: the list may change while it is open (a number added),
    // and the command is the position in the menu the seller clicked in.
    const std::vector<ItemDeMenu> itens = bandeja_->opcoes.itens;
    POINT ponto{};
    GetCursorPos(&ponto);
    // Without the foreground the menu would not close when the seller clicks elsewhere.
    SetForegroundWindow(oculta_);
    const UINT comando = static_cast<UINT>(TrackPopupMenuEx(
        menu, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN | TPM_RETURNCMD | TPM_NONOTIFY, ponto.x, ponto.y, oculta_, nullptr));
    PostMessageW(oculta_, WM_NULL, 0, 0);
    DestroyMenu(menu);
    const std::size_t posicao = comando - kPrimeiroItemDoMenu;
    if (comando < kPrimeiroItemDoMenu || posicao >= itens.size() || itens[posicao].id.empty()) return;
    if (bandeja_ && bandeja_->opcoes.ao_escolher) bandeja_->opcoes.ao_escolher(itens[posicao].id);
}

LRESULT PlataformaWin32::tratar_oculta(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kMensagemTarefas) {
        rodar_tarefas();
        return 0;
    }
    if (tratar_rede(msg, wp)) return msg == WM_POWERBROADCAST ? TRUE : 0;
    if (msg == kMensagemBandeja) {
        switch (LOWORD(lp)) {
        case WM_CONTEXTMENU:
        case NIN_SELECT:
        case NIN_KEYSELECT:
            mostrar_menu();
            break;
        default:
            tratar_aviso(LOWORD(lp));
            break;
        }
        return 0;
    }
    // Explorer restarted: the tray is new and empty.
    if (msg == mensagem_barra_criada_ && mensagem_barra_criada_ != 0 && bandeja_) {
        adicionar_icone();
        return 0;
    }
    return DefWindowProcW(oculta_, msg, wp, lp);
}

}  // namespace miru::plataforma::win32
