#include "servicos/janelas.h"

#include <string>

#include "webview/politica.h"

namespace miru::janelas {

namespace {
std::string pagina(const char* arquivo) {
    return std::string(plataforma::Plataforma::kOrigemDoApp) + "/" + arquivo;
}
}  // namespace

Resultado<void> criar_login(plataforma::Plataforma& p) {
    plataforma::OpcoesJanela opcoes{kLogin, "Entrar no MIRU", 460, 580, 380, 480};
    TENTAR(p.criar_janela_com_webview(opcoes, pagina("login.html"), webview::politica_do_app()))->mostrar();
    return sucesso();
}

Resultado<void> criar_casca(plataforma::Plataforma& p) {
    plataforma::OpcoesJanela opcoes{kCasca, "MIRU", 1280, 800, 1024, 640};
    auto janela = TENTAR(p.criar_janela(opcoes));
    plataforma::OpcoesWebview interface;
    interface.rotulo = kCasca;
    interface.url = pagina("index.html");
    interface.retangulo = {0, 0, 1280, 800};
    interface.segue_a_janela = true;
    interface.politica = webview::politica_do_app();
    auto webview = p.criar_webview(kCasca, interface);
    if (!webview) {
        janela->destruir();
        return erro(webview.erro());
    }
    janela->mostrar();
    return sucesso();
}

void trazer_para_frente(plataforma::Plataforma& p) {
    for (const char* rotulo : {kCasca, kLogin}) {
        if (auto janela = p.janela(rotulo)) {
            janela->mostrar();
            janela->focar();
            return;
        }
    }
}

}  // namespace miru::janelas
