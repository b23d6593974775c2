#include "webview/contas.h"

#include "canal/mensagens.h"
#include "comum/log.h"
#include "webview/origem.h"
#include "webview/politica.h"

namespace miru::webview {

Resultado<std::string> compor_script_de_inicio(std::span<const ArquivoEmbutido> scripts) {
    auto texto = [&](std::string_view nome) -> std::optional<std::string> {
        const auto* arquivo = procurar(scripts, nome);
        return arquivo ? descomprimir(*arquivo) : std::nullopt;
    };
    auto ponte = texto("/ponte.js");
    auto wa = texto("/wa-js.js");
    auto despachante = texto("/despachante.js");
    auto eventos = texto("/ligar-eventos.js");
    if (!ponte || !wa || !despachante || !eventos) return erro("scripts da pagina ausentes no build");
    std::string script;
    script.reserve(ponte->size() + wa->size() + despachante->size() + eventos->size() + 64);
    script += *ponte;
    script += "\nif (window.top === window) {\n";
    script += *wa;
    script += "\n}\n";
    script += *despachante;
    script += "\n";
    script += *eventos;
    script += "\n";
    return script;
}

WebviewsDasContas::WebviewsDasContas(plataforma::Plataforma& plataforma,
                                     std::span<const ArquivoEmbutido> scripts, AoEvento ao_evento)
    : plataforma_(plataforma), scripts_(scripts), ao_evento_(std::move(ao_evento)) {}

void WebviewsDasContas::ligar(const std::string& conta, const std::string& endereco_do_whatsapp,
                              std::optional<plataforma::CredenciaisBasicas> credenciais,
                              canal::AlcasDoCanal canal) {
    auto webview = plataforma_.webview(conta);
    if (!webview) {
        registrar("[miru] WebView2 sem CoreWebView2 (webview " + conta +
                  " nao existe); o wa-js nao sera injetado");
        return;
    }
    const std::string origem = origem_de(endereco_do_whatsapp).value_or("");
    webviews_[conta] = {webview, origem, canal};  // a second wiring for the same id replaces the first

    auto script = compor_script_de_inicio(scripts_);
    if (!script) {
        registrar("[miru] falha ao injetar o wa-js: " + script.erro());
    } else if (auto injetado = webview->adicionar_script_de_inicio(*script); !injetado) {
        registrar("[miru] falha ao injetar o wa-js: " + injetado.erro());
    }

    // Only the account's own top document on the WhatsApp Web origin speaks for the account: a
    // frame, or the page once it is elsewhere, could fake events and replies.
    auto filtro = std::make_shared<FiltroDeMensagens>(conta, origem);
    auto ouvindo = webview->ao_receber_mensagem_da_pagina(
        [this, conta, filtro, canal = std::move(canal)](const plataforma::MensagemDaPagina& m) {
            if (!filtro->aceitar(m)) return;
            if (!canal::tratar_mensagem_da_pagina(canal, conta, m.texto)) return;
            if (ao_evento_) ao_evento_(conta, m.texto);
            plataforma_.emitir("miru://whatsapp", nlohmann::json(m.texto));
        });
    if (!ouvindo) registrar("[miru] falha ao ligar WebMessageReceived: " + ouvindo.erro());

    if (credenciais) {
        // Only the proxy's own challenges get the proxy's password; a site that asks for basic
        // authentication is left to the default handling.
        auto tratando = webview->ao_pedir_autenticacao(
            [credenciais = *credenciais](const plataforma::PedidoDeAutenticacao& pedido)
                -> std::optional<plataforma::CredenciaisBasicas> {
                if (!pedido.do_proxy) return std::nullopt;
                return credenciais;
            });
        if (!tratando) registrar("[miru] falha ao tratar BasicAuthenticationRequested: " + tratando.erro());
    }
}

void WebviewsDasContas::executar(const std::string& conta, const std::string& script) {
    auto it = webviews_.find(conta);
    if (it == webviews_.end()) {
        registrar("[miru] ExecuteScript sem webview da conta " + conta + "; chamada ignorada");
        return;
    }
    it->second.webview->executar_script(script);
}

void WebviewsDasContas::executar_comando(const std::string& conta, const std::string& comando_id,
                                         const std::string& script) {
    auto it = webviews_.find(conta);
    if (it == webviews_.end()) {
        registrar("[miru] ExecuteScript sem webview da conta " + conta + "; chamada ignorada");
        return;
    }
    const auto& ligada = it->second;
    if (origem_de(ligada.webview->endereco_confirmado()) == ligada.origem_do_whatsapp) {
        ligada.webview->executar_script(script);
        return;
    }
    // No document of the account's page yet (or not on WhatsApp Web): the page's reply could not
    // reach the host, so the host gives the one the page would give without its dispatcher.
    const nlohmann::json resposta = {
        {"tipo", canal::kTipoRespostaDaPagina},
        {"dados",
         {{"id", comando_id},
          {"resultado",
           {{"ok", false},
            {"erro", {{"codigo", "DESCONHECIDO"}, {"detalhe", "pagina da conta ainda nao carregada"}}}}}}}};
    canal::tratar_mensagem_da_pagina(ligada.canal, conta, resposta.dump());
}

void WebviewsDasContas::esquecer(const std::string& conta) { webviews_.erase(conta); }

}  // namespace miru::webview
