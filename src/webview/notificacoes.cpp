#include "webview/notificacoes.h"

namespace miru::webview {

NotificacoesDaConta::NotificacoesDaConta(Mostrar mostrar, Agendar agendar, Relogio relogio)
    : mostrar_(std::move(mostrar)), agendar_(std::move(agendar)), relogio_(std::move(relogio)) {}

void NotificacoesDaConta::notificar(const plataforma::NotificacaoDaPagina& notificacao) {
    const auto agora = relogio_();
    if (!ultima_ || agora - *ultima_ >= kJanela) {
        if (esperando_ && !agendada_) {  // no timer: the ones held ride on this one
            esperando_ = notificacao;
            ++agrupadas_;
            mostrar_agrupadas();
            return;
        }
        if (!esperando_) {
            ultima_ = agora;
            if (mostrar_) mostrar_(notificacao);
            return;
        }
    }
    esperando_ = notificacao;
    ++agrupadas_;
    if (agendada_ || !agendar_) return;
    agendada_ = true;
    agendar_(*ultima_ + kJanela - agora, [this, viva = std::weak_ptr<bool>(viva_)] {
        if (!viva.lock()) return;
        agendada_ = false;
        mostrar_agrupadas();
    });
}

void NotificacoesDaConta::mostrar_agrupadas() {
    if (!esperando_) return;
    auto n = std::move(*esperando_);
    esperando_.reset();
    if (agrupadas_ > 1) {
        const std::string mais = "(e mais " + std::to_string(agrupadas_ - 1) + ")";
        n.corpo = n.corpo.empty() ? mais : n.corpo + " " + mais;
    }
    agrupadas_ = 0;
    ultima_ = relogio_();
    if (mostrar_) mostrar_(n);
}

}  // namespace miru::webview
