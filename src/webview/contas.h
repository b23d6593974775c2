#pragma once
// The account webviews' wiring (UI thread only): the document-start script, the page messages
// into the channel, the proxy's credentials, and running scripts in an account's page.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "canal/estado_do_canal.h"
#include "servicos/arquivos_embutidos.h"
#include "plataforma/plataforma.h"
#include "webview/recuperacao.h"
#include "webview/proxy.h"
#include "webview/vigia.h"

namespace miru::webview {

// The page bridge, WA-JS in the top document only, the dispatcher and the event bridge, in that
// order. Empty (with an error) when the build carries no page scripts.
Resultado<std::string> compor_script_de_inicio(std::span<const ArquivoEmbutido> scripts);

class WebviewsDasContas {
public:
    // Called for each page message that is not a command reply, after the channel took it.
    using AoEvento = std::function<void(const std::string& conta, const std::string& texto)>;
    // The account's page is loading again after its process ended (or the seller asked), or it
    // stopped for good (VigiaDaPagina).
    using AoProcesso = std::function<void(const std::string& conta, VigiaDaPagina::Situacao, MotivoDaParada)>;

    WebviewsDasContas(plataforma::Plataforma& plataforma, std::span<const ArquivoEmbutido> scripts,
                      AoEvento ao_evento, AoProcesso ao_processo = {});

    // ligar_webview_conta: registers the account's webview, injects the scripts, routes its
    // messages and answers the proxy's authentication. `endereco_do_whatsapp` is the address the
    // view was created with: its origin is the only one whose top document may post.
    void ligar(const std::string& conta, const std::string& endereco_do_whatsapp,
               std::optional<plataforma::CredenciaisBasicas> credenciais, canal::AlcasDoCanal canal);
    // executar_na_conta: logs and drops the script when the account has no webview.
    void executar(const std::string& conta, const std::string& script);
    // A backend command's script: runs in the page once its dispatcher exists (the page says so
    // with a "miru:canal-pronto" message in every new document). Until then commands wait, per
    // view and in arrival order; when kEsperaPelaPagina passes, or the view closes, the host
    // answers "DESCONHECIDO" itself, so every command routed to a view gets exactly one reply.
    void executar_comando(const std::string& conta, const std::string& comando_id,
                          const plataforma::ChamadaNaPagina& chamada);
    // The account's page is being loaded again (a new document, the same address included, or a
    // new web process): commands wait for its dispatcher again, and those the old document had
    // taken but not answered are answered "DESCONHECIDO" by the host (their page is gone).
    void pagina_recarregando(const std::string& conta);
    // "Recarregar a página": the seller's reload, also of a page that stopped for good. False
    // when the account has no view.
    bool recarregar(const std::string& conta);
    // esquecer_conta: commands still waiting are answered; the account's last status is no
    // longer replayed.
    void esquecer(const std::string& conta);
    bool tem(const std::string& conta) const { return webviews_.contains(conta); }

    static constexpr std::chrono::seconds kEsperaPelaPagina{60};
    // Runs `tarefa` on the UI thread after `espera` (the composition's timer); unset, waiting
    // commands are answered only when their view closes.
    using Agendar = std::function<void(std::chrono::steady_clock::duration espera, std::function<void()> tarefa)>;
    void definir_agendador(Agendar agendar) { agendar_ = std::move(agendar); }
    // Catching up, at each readiness, on what arrived while nobody listened; unset, nothing is.
    void definir_recuperacao(std::shared_ptr<RecuperacaoDeMensagens> recuperacao) {
        recuperacao_ = std::move(recuperacao);
    }
    // The clock of the reload limit (tests move it).
    void definir_relogio(VigiaDaPagina::Relogio relogio) { relogio_ = std::move(relogio); }

private:
    struct Pendente {
        std::uint64_t serie;
        std::string comando_id;
        plataforma::ChamadaNaPagina chamada;
    };
    struct Ligada {
        std::shared_ptr<plataforma::Webview> webview;
        std::string origem_do_whatsapp;
        canal::AlcasDoCanal canal;
        bool despachante_pronto = false;
        std::deque<Pendente> pendentes;
        std::shared_ptr<VigiaDaPagina> vigia;
        // Commands the page took and has not answered yet (the backend may repeat an id).
        std::multiset<std::string> em_curso;
        // Replies to nothing this view holds: one log line a minute.
        std::optional<std::chrono::steady_clock::time_point> ultima_recusa;
        std::size_t recusas_caladas = 0;
        std::shared_ptr<AutenticacaoDaConta> autenticacao;
    };
    bool pagina_pronta(const Ligada& ligada) const;
    void ao_despachante_pronto(const std::string& conta);
    void expirar(const std::string& conta, std::uint64_t serie);
    void responder_sem_pagina(const Ligada& ligada, const std::string& conta, const std::string& comando_id,
                              const char* detalhe);
    void enviar_a_pagina(Ligada& ligada, const Pendente& pendente);
    // A page reply is taken once, for a command this view holds (sent or still waiting).
    bool resposta_esperada(Ligada& ligada, const std::string& comando_id);
    void recusar_resposta(Ligada& ligada, const std::string& conta, const std::string& comando_id);
    // The page's summary of a catch-up: taken here, never the channel's nor the app pages'.
    bool resumo_da_recuperacao(const std::string& conta, const std::string& texto);
    // What the catch-up learns from a page message the channel took: readiness asks the page,
    // each `mensagem` moves this process's mark.
    void acompanhar_recuperacao(Ligada& ligada, const std::string& conta, const std::string& texto);

    plataforma::Plataforma& plataforma_;
    std::span<const ArquivoEmbutido> scripts_;
    AoEvento ao_evento_;
    AoProcesso ao_processo_;
    Agendar agendar_;
    std::shared_ptr<RecuperacaoDeMensagens> recuperacao_;
    VigiaDaPagina::Relogio relogio_ = std::chrono::steady_clock::now;
    std::uint64_t proxima_serie_ = 1;
    std::map<std::string, Ligada> webviews_;
    // Timers outlive nothing: a task that fires after this object is gone finds its token dead.
    std::shared_ptr<bool> viva_ = std::make_shared<bool>(true);
};

}  // namespace miru::webview
