/*
 * Keeps hold of the login window's webview so that page messages reach a handler and scripts can
 * run in the page. Until ligar_webview_login has found the webview, executar_no_login logs and
 * drops each script.
 */
#include "webview/login.h"

#include "comum/log.h"
#include "servicos/janelas.h"

namespace miru::webview {

void WebviewDoLogin::ligar_webview_login(std::function<void(const std::string&)> tratador) {
    auto webview = plataforma_.webview(janelas::kLogin);
    if (!webview) {
        registrar("[miru] WebView2 sem CoreWebView2 na janela de login (nenhum webview com o rotulo login)");
        return;
    }
    // Stored before the handler is registered, so scripts can still run in the page when that
    // registration fails.
    webview_do_login_ = webview;
    if (auto ligado = webview->ao_receber_mensagem(std::move(tratador)); !ligado)
        registrar("[miru] falha ao ligar o login: " + ligado.erro());
}

void WebviewDoLogin::executar_no_login(const std::string& script) {
    if (!webview_do_login_) {
        registrar("[miru] ExecuteScript de login sem WebView2 pronto; chamada ignorada");
        return;
    }
    webview_do_login_->executar_script(script);
}

}  // namespace miru::webview
