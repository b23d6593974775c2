#pragma once
// The account webviews' wiring (UI thread only): the document-start script, the page messages
// into the channel, the proxy's credentials, and running scripts in an account's page.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "canal/estado_do_canal.h"
#include "servicos/arquivos_embutidos.h"
#include "plataforma/plataforma.h"

namespace miru::webview {

// The page bridge, WA-JS in the top document only, the dispatcher and the event bridge, in that
// order. Empty (with an error) when the build carries no page scripts.
Resultado<std::string> compor_script_de_inicio(std::span<const ArquivoEmbutido> scripts);

class WebviewsDasContas {
public:
    // Called for each page message that is not a command reply, after the channel took it.
    using AoEvento = std::function<void(const std::string& conta, const std::string& texto)>;

    WebviewsDasContas(plataforma::Plataforma& plataforma, std::span<const ArquivoEmbutido> scripts,
                      AoEvento ao_evento);

    // ligar_webview_conta: registers the account's webview, injects the scripts, routes its
    // messages and answers the proxy's authentication. `endereco_do_whatsapp` is the address the
    // view was created with: its origin is the only one whose top document may post.
    void ligar(const std::string& conta, const std::string& endereco_do_whatsapp,
               std::optional<plataforma::CredenciaisBasicas> credenciais, canal::AlcasDoCanal canal);
    // executar_na_conta: logs and drops the script when the account has no webview.
    void executar(const std::string& conta, const std::string& script);
    // A backend command's script: run in the page when its top document is on the WhatsApp Web
    // origin; otherwise (the view's first moments, before its first document) the host answers
    // "DESCONHECIDO" itself, so every command routed to a view gets exactly one reply.
    void executar_comando(const std::string& conta, const std::string& comando_id, const std::string& script);
    // esquecer_conta
    void esquecer(const std::string& conta);
    bool tem(const std::string& conta) const { return webviews_.contains(conta); }

private:
    plataforma::Plataforma& plataforma_;
    std::span<const ArquivoEmbutido> scripts_;
    AoEvento ao_evento_;
    struct Ligada {
        std::shared_ptr<plataforma::Webview> webview;
        std::string origem_do_whatsapp;
        canal::AlcasDoCanal canal;
    };
    std::map<std::string, Ligada> webviews_;
};

}  // namespace miru::webview
