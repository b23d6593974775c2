#pragma once
// Keeps a view's page alive while nobody watches it: when the page's process ends, or stops
// answering for kSemResposta, the page is loaded again by itself, at most kRecargas times in
// kJanela; after that it stays stopped until someone asks for it (recarregar_a_pedido()). UI
// thread only.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "plataforma/plataforma.h"

namespace miru::webview {

// `proxy`: the proxy refused the configured password (AutenticacaoDaConta), not the process.
enum class MotivoDaParada { falha, memoria, sem_resposta, proxy };
// The word the tab list carries ("falha", "memoria", "sem_resposta", "proxy").
std::string_view nome_do_motivo(MotivoDaParada motivo);

class VigiaDaPagina : public std::enable_shared_from_this<VigiaDaPagina> {
public:
    static constexpr int kRecargas = 3;
    static constexpr std::chrono::minutes kJanela{5};
    static constexpr std::chrono::seconds kSemResposta{30};

    using Agendar = std::function<void(std::chrono::steady_clock::duration espera, std::function<void()> tarefa)>;
    using Relogio = std::function<std::chrono::steady_clock::time_point()>;
    enum class Situacao { recarregando, parou };
    // Told after the page was asked to load again, or when it stopped for good.
    using AoMudar = std::function<void(Situacao, MotivoDaParada)>;

    // `nome` starts every log line ("[miru][casca] pagina da conta X", "[miru] pagina casca").
    static std::shared_ptr<VigiaDaPagina> criar(std::string nome, Agendar agendar,
                                                Relogio relogio = std::chrono::steady_clock::now);

    Resultado<void> vigiar(const std::shared_ptr<plataforma::Webview>& webview, AoMudar ao_mudar);
    // The seller asked: the page loads again and the count of automatic reloads starts over.
    void recarregar_a_pedido();
    bool parada() const { return parada_; }

private:
    VigiaDaPagina(std::string nome, Agendar agendar, Relogio relogio);
    void ao_evento(const plataforma::EventoDoProcesso& evento);
    void terminou(MotivoDaParada motivo);
    void calada_por(std::uint64_t geracao);

    std::string nome_;
    Agendar agendar_;
    Relogio relogio_;
    std::weak_ptr<plataforma::Webview> webview_;
    AoMudar ao_mudar_;
    std::deque<std::chrono::steady_clock::time_point> recargas_;
    bool parada_ = false;
    bool respondendo_ = true;
    bool encerrada_por_nos_ = false;  // the end that follows is the silence's, not a crash
    std::uint64_t geracao_ = 0;       // bumped whenever a silence ends: its old timer is void
};

}  // namespace miru::webview
