// The views under a real Win32 window (Wine here), with the COM stand-in's controllers as child
// windows of it: where the keyboard goes when the window opens, is activated again, brought
// forward, or a focused view is hidden; the views' bounds after a DPI change; moves told.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "apoio_janela_real.h"
#include "plataforma/win32/plataforma_win32.h"
#include "servicos/janelas.h"

namespace miru::teste::webview2 {
namespace {

using plataforma::OpcoesJanela;
using plataforma::OpcoesWebview;
using plataforma::win32::JanelaWin32;
using plataforma::win32::PlataformaWin32;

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

// Where a view is in the window's client area, in device pixels, as Win32 has it.
RECT na_janela(HWND view, HWND janela) {
    RECT r{};
    GetWindowRect(view, &r);
    MapWindowPoints(HWND_DESKTOP, janela, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The window Win32 finds at a point of the client area (logical pixels), from the top window
// down to the deepest visible child: what a click there reaches and what the seller sees.
HWND no_ponto(HWND janela, double x, double y) {
    const UINT dpi = GetDpiForWindow(janela);
    POINT ponto{plataforma::win32::fisicos(x, dpi), plataforma::win32::fisicos(y, dpi)};
    HWND atual = janela;
    for (;;) {
        HWND filha = ChildWindowFromPointEx(atual, ponto, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT);
        if (filha == nullptr || filha == atual) return atual;
        MapWindowPoints(atual, filha, &ponto, 1);
        atual = filha;
    }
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
    ASSERT_EQ(na_janela(b.view(1), janela).left, plataforma::win32::fisicos(240, antes));

    // To a monitor at 150 %: the system's suggestion for the window, the new DPI for its views.
    RECT atual{};
    GetWindowRect(janela, &atual);
    RECT sugerido{atual.left, atual.top, atual.left + 1940, atual.top + 1260};
    SendMessageW(janela, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&sugerido));
    b.controlador(1).mudar_escala(1.5);  // the runtime follows the monitor by itself
    const RECT limites = na_janela(b.view(1), janela);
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

// The account's view is what the seller sees and clicks in the conversation area, whichever view
// was made first or made again; the shell's page is what is seen around it.
TEST(Webview2JanelaReal, AContaFicaSobreACascaNaAreaDaConversa) {
    Backend b;
    ASSERT_TRUE(janelas::criar_casca(b.p).ok());
    auto conta = b.p.criar_webview("casca", conta_5511());
    ASSERT_TRUE(conta.ok());
    b.responder_todos();
    const HWND janela = b.hwnd("casca");
    auto no_meio = [&] { return no_ponto(janela, 240 + 1040 / 2.0, 48 + 752 / 2.0); };
    auto na_coluna = [&] { return no_ponto(janela, 120, 400); };
    ASSERT_TRUE(b.view(0) && b.view(1));
    EXPECT_EQ(no_meio(), b.view(1)) << "ao abrir";
    EXPECT_EQ(na_coluna(), b.view(0));

    (*conta)->esconder();
    EXPECT_EQ(no_meio(), b.view(0)) << "escondida";
    (*conta)->mostrar();
    EXPECT_EQ(no_meio(), b.view(1)) << "mostrada de novo";

    // The shell's browser process went away: its view is made again, with a new controller.
    b.fabrica->pedidos.at(0).webview->falhar_processo(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    b.p.webview("casca")->recarregar();
    ASSERT_EQ(b.fabrica->pedidos.size(), 3u);
    b.responder_todos();
    ASSERT_NE(b.view(2), nullptr);
    EXPECT_EQ(no_meio(), b.view(1)) << "casca refeita";
    EXPECT_EQ(na_coluna(), b.view(2));

    // Another monitor's scale, a move.
    RECT atual{};
    GetWindowRect(janela, &atual);
    RECT sugerido{atual.left, atual.top, atual.left + 1940, atual.top + 1260};
    SendMessageW(janela, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&sugerido));
    b.controlador(1).mudar_escala(1.5);
    SetWindowPos(janela, nullptr, 30, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    b.rodar();
    EXPECT_EQ(no_meio(), b.view(1)) << "outra escala";
}

// A view made visible is painted again, not left with what it showed when hidden.
TEST(Webview2JanelaReal, AViewMostradaEPintadaDeNovo) {
    Backend b;
    ASSERT_TRUE(janelas::criar_casca(b.p).ok());
    auto conta = b.p.criar_webview("casca", conta_5511());
    ASSERT_TRUE(conta.ok());
    b.responder_todos();
    (*conta)->esconder();
    b.rodar();
    const int antes = b.controlador(1).pinturas;
    (*conta)->mostrar();
    b.rodar();
    EXPECT_GT(b.controlador(1).pinturas, antes);
}

}  // namespace
}  // namespace miru::teste::webview2
