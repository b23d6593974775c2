/*
 * Turns process events of one view into reloads. The handler registered by vigiar feeds ao_evento,
 * which notes that the page answers again, schedules a check of a silence, or passes an ended
 * process to terminou, where the recent reloads decide between loading again and stopping. When a
 * silence outlasts its timer, calada_por ends the process itself, so that case also comes back as
 * an ended process. The members carry no lock, and a generation number tells a late timer that its
 * silence is over.
 */
#include "webview/vigia.h"

#include "comum/log.h"

namespace miru::webview {

namespace {
using plataforma::FimDoProcesso;
using plataforma::MudancaDoProcesso;

const char* no_log(MotivoDaParada motivo) {
    switch (motivo) {
        case MotivoDaParada::memoria: return "limite de memoria";
        case MotivoDaParada::sem_resposta: return "sem resposta";
        case MotivoDaParada::proxy: return "proxy recusou a senha";
        case MotivoDaParada::falha: break;
    }
    return "falha";
}
}  // namespace

std::string_view nome_do_motivo(MotivoDaParada motivo) {
    switch (motivo) {
        case MotivoDaParada::memoria: return "memoria";
        case MotivoDaParada::sem_resposta: return "sem_resposta";
        case MotivoDaParada::proxy: return "proxy";
        case MotivoDaParada::falha: break;
    }
    return "falha";
}

std::shared_ptr<VigiaDaPagina> VigiaDaPagina::criar(std::string nome, Agendar agendar, Relogio relogio) {
    // The constructor is private, so std::make_shared cannot reach it. A shared_ptr must own the
    // object before vigiar runs, or weak_from_this would be empty and the handler would do
    // nothing.
    return std::shared_ptr<VigiaDaPagina>(new VigiaDaPagina(std::move(nome), std::move(agendar), std::move(relogio)));
}

VigiaDaPagina::VigiaDaPagina(std::string nome, Agendar agendar, Relogio relogio)
    : nome_(std::move(nome)), agendar_(std::move(agendar)), relogio_(std::move(relogio)) {}

Resultado<void> VigiaDaPagina::vigiar(const std::shared_ptr<plataforma::Webview>& webview, AoMudar ao_mudar) {
    webview_ = webview;
    ao_mudar_ = std::move(ao_mudar);
    // The view may outlive its watcher (a tab closing): the handler then does nothing.
    return webview->ao_mudar_processo([fraca = weak_from_this()](const plataforma::EventoDoProcesso& evento) {
        if (auto vigia = fraca.lock()) vigia->ao_evento(evento);
    });
}

void VigiaDaPagina::ao_evento(const plataforma::EventoDoProcesso& evento) {
    switch (evento.mudanca) {
        case MudancaDoProcesso::respondendo:
            respondendo_ = true;
            ++geracao_;
            return;
        case MudancaDoProcesso::sem_resposta:
            // A repeated report of the same silence must not schedule a second timer.
            if (!respondendo_) return;
            // Cleared before scheduling, because calada_por acts only while it is false. A page
            // already silent for 12 s gets a timer of 18 s; one silent for 40 s gets zero, not a
            // negative wait.
            respondendo_ = false;
            // Counted from when it went silent, not from when that was seen.
            if (agendar_)
                agendar_(std::max<std::chrono::steady_clock::duration>(kSemResposta - evento.calada_ha, {}),
                         [fraca = weak_from_this(), geracao = geracao_] {
                    if (auto vigia = fraca.lock()) vigia->calada_por(geracao);
                });
            return;
        case MudancaDoProcesso::terminou: break;
    }
    MotivoDaParada motivo = evento.fim == FimDoProcesso::memoria ? MotivoDaParada::memoria : MotivoDaParada::falha;
    // Reads and clears the mark in one step, so it explains a single end and a later crash keeps
    // its own reason.
    if (std::exchange(encerrada_por_nos_, false)) motivo = MotivoDaParada::sem_resposta;
    // Done before terminou asks for the reload: a timer left from the dead process then cannot end
    // the new one.
    respondendo_ = true;
    ++geracao_;
    terminou(motivo);
}

void VigiaDaPagina::calada_por(std::uint64_t geracao) {
    if (geracao != geracao_ || respondendo_) return;
    auto webview = webview_.lock();
    if (!webview || webview->fechada()) return;
    registrar(nome_ + ": sem resposta ha " + std::to_string(kSemResposta.count()) + " s; encerrando o processo");
    // Set before the call, so the mark is already there whenever the end is reported.
    encerrada_por_nos_ = true;
    webview->encerrar_processo();
}

void VigiaDaPagina::terminou(MotivoDaParada motivo) {
    auto webview = webview_.lock();
    if (!webview || webview->fechada()) return;
    // Reloads are stored in time order, so old ones leave from the front. After reloads at 0, 1
    // and 2 min, an end at 4 min stops the page, while one at 5 min drops the first and reloads.
    const auto agora = relogio_();
    while (!recargas_.empty() && agora - recargas_.front() >= kJanela) recargas_.pop_front();
    // parada_ holds even after the old reloads leave the window; only recarregar_a_pedido clears
    // it.
    if (parada_ || static_cast<int>(recargas_.size()) >= kRecargas) {
        parada_ = true;
        registrar(nome_ + ": processo terminou (" + no_log(motivo) + "); parada apos " +
                  std::to_string(kRecargas) + " recargas em " + std::to_string(kJanela.count()) + " min");
        if (ao_mudar_) ao_mudar_(Situacao::parou, motivo);
        return;
    }
    recargas_.push_back(agora);
    registrar(nome_ + ": processo terminou (" + no_log(motivo) + "); recarregando");
    webview->recarregar();
    if (ao_mudar_) ao_mudar_(Situacao::recarregando, motivo);
}

void VigiaDaPagina::recarregar_a_pedido() {
    auto webview = webview_.lock();
    if (!webview || webview->fechada()) return;
    parada_ = false;
    recargas_.clear();
    respondendo_ = true;
    ++geracao_;
    registrar(nome_ + ": recarregada a pedido");
    webview->recarregar();
    if (ao_mudar_) ao_mudar_(Situacao::recarregando, MotivoDaParada::falha);
}

}  // namespace miru::webview
