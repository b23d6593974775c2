// The views under a real Win32 window (Wine here), with the COM stand-in's controllers as child
// windows of it: where the keyboard goes when the window opens, is activated again, brought
// forward, or a focused view is hidden; the views' bounds after a DPI change; moves told.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "falso_com.h"
#include "plataforma/win32/plataforma_win32.h"
#include "servicos/janelas.h"

namespace miru::teste::webview2 {
namespace {

using plataforma::OpcoesJanela;
using plataforma::OpcoesWebview;
using plataforma::win32::JanelaWin32;
using plataforma::win32::PlataformaWin32;

// A backend with the stand-in for WebView2: the runtime's answers come through its own UI queue.
struct Backend {
    std::shared_ptr<FabricaFalsa::Estado> fabrica = std::make_shared<FabricaFalsa::Estado>();
    PlataformaWin32 p{false, std::make_unique<FabricaFalsa>(fabrica)};
    Backend() {
        *fabrica->fila = [this](std::function<void()> t) { return p.no_fio_da_ui(std::move(t)); };
    }
    // Runs the window messages (and with them the UI queue) until nothing is left.
    void rodar() {
        MSG msg;
        for (int volta = 0; volta < 20; ++volta) {
            bool houve = false;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                houve = true;
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (!houve) return;
        }
    }
    void responder_todos() {
        for (auto& pedido : fabrica->pedidos) FabricaFalsa::responder(*fabrica, pedido);
        rodar();
    }
    HWND hwnd(const std::string& rotulo) { return std::static_pointer_cast<JanelaWin32>(p.janela(rotulo))->hwnd(); }
    HWND view(std::size_t i) { return fabrica->pedidos.at(i).controlador->janela(); }
    ControladorFalso& controlador(std::size_t i) { return *fabrica->pedidos.at(i).controlador.Get(); }
};

// Another application taking the foreground (Alt+Tab), then the seller coming back.
void sair_e_voltar(Backend& b, HWND janela) {
    HWND outra = CreateWindowExW(0, L"STATIC", L"outra", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    SetActiveWindow(outra);
    SetFocus(outra);
    b.rodar();
    EXPECT_EQ(GetFocus(), outra);
    SetActiveWindow(janela);
    b.rodar();
    DestroyWindow(outra);
    b.rodar();
}

// An account's view where the shell lays the conversation area.
OpcoesWebview conta_5511() {
    OpcoesWebview conta;
    conta.rotulo = "5511";
    conta.url = "https://web.whatsapp.com/";
    conta.retangulo = {240, 48, 1040, 752};
    return conta;
}

TEST(Webview2JanelaReal, ALoginRecebeOTecladoAoAbrir) {
    Backend b;
    ASSERT_TRUE(janelas::criar_login(b.p).ok());
    b.rodar();
    // The window is open, its view not yet there: the window holds the keyboard meanwhile.
    b.responder_todos();
    ASSERT_NE(b.view(0), nullptr);
    EXPECT_EQ(GetFocus(), b.view(0));
    sair_e_voltar(b, b.hwnd("login"));
    EXPECT_EQ(GetFocus(), b.view(0));
}

TEST(Webview2JanelaReal, AViewMostradaTemOTecladoEAEscondidaNunca) {
    Backend b;
    ASSERT_TRUE(janelas::criar_casca(b.p).ok());
    const OpcoesWebview conta = conta_5511();
    auto a = b.p.criar_webview("casca", conta);
    ASSERT_TRUE(a.ok());
    (*a)->focar();  // the layout focuses the active account before its controller is there
    b.responder_todos();
    const HWND casca = b.view(0);
    const HWND view_a = b.view(1);
    ASSERT_TRUE(casca && view_a);
    EXPECT_EQ(GetFocus(), view_a);

    // Alt+Tab away and back: typing goes on in the account.
    sair_e_voltar(b, b.hwnd("casca"));
    EXPECT_EQ(GetFocus(), view_a);

    // The seller opens the home screen: the account is hidden while it had the keyboard.
    (*a)->esconder();
    EXPECT_EQ(GetFocus(), casca);
    sair_e_voltar(b, b.hwnd("casca"));
    EXPECT_EQ(GetFocus(), casca);
    (*a)->focar();  // a hidden view never takes it
    EXPECT_EQ(GetFocus(), casca);

    // Brought forward (the tray, a second start) after the seller clicked into the account.
    (*a)->mostrar();
    SetFocus(view_a);  // a click
    b.rodar();
    SetFocus(nullptr);
    b.p.janela("casca")->focar();
    EXPECT_EQ(GetFocus(), view_a);
}

TEST(Webview2JanelaReal, LimitesDepoisDeMudarDeEscalaEMovimentoAvisado) {
    Backend b;
    ASSERT_TRUE(janelas::criar_casca(b.p).ok());
    const OpcoesWebview conta = conta_5511();
    ASSERT_TRUE(b.p.criar_webview("casca", conta).ok());
    b.responder_todos();
    const HWND janela = b.hwnd("casca");
    const UINT antes = GetDpiForWindow(janela);
    ASSERT_EQ(b.controlador(1).limites->left, plataforma::win32::fisicos(240, antes));

    // To a monitor at 150 %: the system's suggestion for the window, the new DPI for its views.
    RECT atual{};
    GetWindowRect(janela, &atual);
    RECT sugerido{atual.left, atual.top, atual.left + 1940, atual.top + 1260};
    SendMessageW(janela, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&sugerido));
    const RECT& limites = *b.controlador(1).limites;
    EXPECT_EQ(limites.left, 360);
    EXPECT_EQ(limites.top, 72);
    EXPECT_EQ(limites.right - limites.left, 1560);
    EXPECT_EQ(limites.bottom - limites.top, 1128);

    const int avisos_antes = b.controlador(1).avisos_de_posicao;
    SetWindowPos(janela, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    b.rodar();
    EXPECT_GT(b.controlador(0).avisos_de_posicao, 0);
    EXPECT_GT(b.controlador(1).avisos_de_posicao, avisos_antes);
}

}  // namespace
}  // namespace miru::teste::webview2
