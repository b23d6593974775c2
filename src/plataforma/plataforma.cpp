#include "plataforma/plataforma.h"

namespace miru::plataforma {

Resultado<std::shared_ptr<Janela>> Plataforma::criar_janela_com_webview(const OpcoesJanela& opcoes,
                                                                        const std::string& url,
                                                                        std::shared_ptr<const PoliticaDaWebview> politica) {
    auto janela = criar_janela(opcoes);
    if (!janela) return janela;
    OpcoesWebview webview;
    webview.rotulo = opcoes.rotulo;
    webview.url = url;
    webview.retangulo = {0, 0, opcoes.largura, opcoes.altura};
    webview.segue_a_janela = true;
    webview.politica = std::move(politica);
    if (auto criada = criar_webview(opcoes.rotulo, webview); !criada) {
        (*janela)->destruir();
        return erro(criada.erro());
    }
    return janela;
}

}  // namespace miru::plataforma
