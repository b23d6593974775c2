/*
 * Keeps the latest channel state as JSON behind a mutex, pushes accepted changes to the page as
 * events and answers the same state on command.
 */
#include "main/ligacao_com_o_backend.h"

namespace miru {

void LigacaoComOBackend::iniciar(canal::Agora agora) {
    std::lock_guard guarda(trava_);
    // Sets the first state only, so a report that mudar already stored is not overwritten.
    if (!estado_) estado_ = nlohmann::json{{"conectado", false}, {"desde", canal::formatar_instante(agora)}};
}

void LigacaoComOBackend::mudar(const canal::EstadoDaConexao& estado) {
    nlohmann::json novo{{"conectado", estado.conectado},
                        {"desde", canal::formatar_instante(estado.desde.value_or(std::chrono::system_clock::now()))}};
    // The key exists only when true, as the check below tests its presence and not its value.
    if (estado.rejeitado) novo["rejeitado"] = true;
    {
        std::lock_guard guarda(trava_);
        // A rejection ends the channel for this process: nothing after it undoes it.
        if (estado_ && estado_->contains("rejeitado")) return;
        estado_ = novo;
    }
    // Posted after the lock is released, so a listener that calls estado() cannot deadlock. The
    // copy of novo makes each event carry its own change, even if estado_ has moved on.
    plataforma_.no_fio_da_ui([this, novo] { plataforma_.emitir(kEventoCanal, novo); });
}

std::optional<nlohmann::json> LigacaoComOBackend::estado() const {
    std::lock_guard guarda(trava_);
    return estado_;
}

void LigacaoComOBackend::registrar_comando(ComandosDoHost& comandos) {
    comandos.registrar("canal_estado", [this](const nlohmann::json&) -> Resultado<nlohmann::json> {
        auto atual = estado();
        if (!atual) return erro("canal nao iniciado");
        return *atual;
    });
}

}  // namespace miru
