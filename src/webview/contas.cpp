#include "webview/contas.h"

#include "canal/mensagens.h"
#include "comum/log.h"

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

void WebviewsDasContas::ligar(const std::string& conta,
                              std::optional<plataforma::CredenciaisBasicas> credenciais,
                              canal::AlcasDoCanal canal) {
    auto webview = plataforma_.webview(conta);
    if (!webview) {
        registrar("[miru] WebView2 sem CoreWebView2 (webview " + conta +
                  " nao existe); o wa-js nao sera injetado");
        return;
    }
    webviews_[conta] = webview;  // a second wiring for the same id replaces the first

    auto script = compor_script_de_inicio(scripts_);
    if (!script) {
        registrar("[miru] falha ao injetar o wa-js: " + script.erro());
    } else if (auto injetado = webview->adicionar_script_de_inicio(*script); !injetado) {
        registrar("[miru] falha ao injetar o wa-js: " + injetado.erro());
    }

    auto ouvindo = webview->ao_receber_mensagem(
        [this, conta, canal = std::move(canal)](const std::string& texto) {
            if (!canal::tratar_mensagem_da_pagina(canal, conta, texto)) return;
            if (ao_evento_) ao_evento_(conta, texto);
            plataforma_.emitir("miru://whatsapp", nlohmann::json(texto));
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
    it->second->executar_script(script);
}

void WebviewsDasContas::esquecer(const std::string& conta) { webviews_.erase(conta); }

}  // namespace miru::webview
