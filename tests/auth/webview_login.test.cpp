// The login window's webview wiring and the reply scripts run in it.
#include "webview/login.h"

#include <gtest/gtest.h>

#include "plataforma/simulada/simulada.h"

namespace miru::webview {
namespace {

using plataforma::PlataformaSimulada;

// Creates the window under the label login, the one named in the log line for a webview that
// cannot be found. The returned handle is the page's side: it posts messages and lists the scripts
// that ran.
std::shared_ptr<plataforma::WebviewSimulada> janela_de_login(PlataformaSimulada& p) {
    EXPECT_TRUE(p.criar_janela_com_webview({"login", "Entrar no MIRU", 460, 580, 380, 480},
                                           "miru://app/login.html")
                    .ok());
    return p.webview_simulada("login");
}

TEST(WebviewDoLogin, MensagensVaoAoTratadorERespostasAPagina) {
    PlataformaSimulada p;
    auto pagina = janela_de_login(p);
    WebviewDoLogin login(p);
    std::vector<std::string> recebidas;
    login.ligar_webview_login([&](const std::string& m) { recebidas.push_back(m); });
    pagina->postar("{\"tipo\":\"miru:login\"}");
    EXPECT_EQ(recebidas, std::vector<std::string>{"{\"tipo\":\"miru:login\"}"});
    login.executar_no_login("window.x()");
    EXPECT_EQ(pagina->scripts_executados(), std::vector<std::string>{"window.x()"});

    // The webview stays held after its window is gone; the script then goes nowhere, silently.
    p.janela("login")->destruir();
    // Capture starts after destruir, so the empty text speaks for this one call: a dead window is
    // no log-worthy failure, unlike a webview that was never held.
    testing::internal::CaptureStderr();
    login.executar_no_login("window.y()");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(WebviewDoLogin, FalhasVaoParaOLog) {
    {
        // No window exists here. The three log lines match the three calls in order, and the third
        // repeats the first because a wiring that finds no webview leaves nothing held.
        PlataformaSimulada p;
        WebviewDoLogin login(p);
        testing::internal::CaptureStderr();
        login.executar_no_login("window.x()");
        login.ligar_webview_login([](const std::string&) {});
        login.executar_no_login("window.x()");
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "[miru] ExecuteScript de login sem WebView2 pronto; chamada ignorada\n"
                  "[miru] WebView2 sem CoreWebView2 na janela de login (nenhum webview com o rotulo login)\n"
                  "[miru] ExecuteScript de login sem WebView2 pronto; chamada ignorada\n");
    }
    {
        PlataformaSimulada p;
        auto pagina = janela_de_login(p);
        // Has to be set before ligar_webview_login, the call that starts listening; its text comes
        // back as the tail of the log line.
        pagina->falha_ao_ouvir = "sem ouvinte";
        WebviewDoLogin login(p);
        testing::internal::CaptureStderr();
        login.ligar_webview_login([](const std::string&) {});
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[miru] falha ao ligar o login: sem ouvinte\n");
        // the webview is held all the same: replies still reach the page
        login.executar_no_login("window.x()");
        // Counts the one script sent after the failed wiring.
        EXPECT_EQ(pagina->scripts_executados().size(), 1u);
    }
}

}  // namespace
}  // namespace miru::webview
