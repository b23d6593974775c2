#include "plataforma/plataforma.h"

namespace miru::plataforma {

std::string como_script(const ChamadaNaPagina& chamada) {
    std::string nomes, valores;
    for (const auto& [nome, valor] : chamada.argumentos) {
        if (!nomes.empty()) {
            nomes += ',';
            valores += ',';
        }
        nomes += nome;
        valores += json(valor).dump(-1, ' ', false, json::error_handler_t::replace);
    }
    std::string script;
    script.reserve(chamada.corpo.size() + nomes.size() + valores.size() + 16);
    script += "(function(";
    script += nomes;
    script += "){";
    script += chamada.corpo;
    script += "})(";
    script += valores;
    script += ")";
    return script;
}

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
    // The window has to exist first because the webview finds it by label; if the webview fails,
    // the window is destroyed, so no empty one stays open.
    if (auto criada = criar_webview(opcoes.rotulo, webview); !criada) {
        (*janela)->destruir();
        return erro(criada.erro());
    }
    return janela;
}

}  // namespace miru::plataforma
