#include "canal/estado_do_canal.h"

namespace miru::canal {

void EstadoDoCanal::lembrar_status(const std::string& conta, std::string texto) {
    std::lock_guard guarda(trava_);
    ultimos_status_[conta] = std::move(texto);
}

// Copies under the lock, so the caller can send the texts while other threads replace them.
std::vector<std::string> EstadoDoCanal::ultimos_status() const {
    std::lock_guard guarda(trava_);
    std::vector<std::string> copias;
    copias.reserve(ultimos_status_.size());
    for (const auto& [_, texto] : ultimos_status_) copias.push_back(texto);
    return copias;
}

void EstadoDoCanal::esquecer_status(const std::string& conta) {
    std::lock_guard guarda(trava_);
    ultimos_status_.erase(conta);
}

void EstadoDoCanal::lembrar_motivo_de_saida(const std::string& conta, std::string motivo) {
    std::lock_guard guarda(trava_);
    motivos_de_saida_[conta] = std::move(motivo);
}

std::optional<std::string> EstadoDoCanal::motivo_de_saida(const std::string& conta) const {
    std::lock_guard guarda(trava_);
    auto it = motivos_de_saida_.find(conta);
    if (it == motivos_de_saida_.end()) return std::nullopt;
    return it->second;
}

// Each call makes a new, independent set; to share one channel, copy the returned struct, whose
// pointers then refer to the same objects.
AlcasDoCanal AlcasDoCanal::criar() {
    return {std::make_shared<FilaDeSaida>(), std::make_shared<EstadoDoCanal>(),
            std::make_shared<ContadorDeEventos>(), std::make_shared<VidaDoCanal>()};
}

void enfileirar(const AlcasDoCanal& alcas, std::string texto) {
    alcas.fila_de_saida->enfileirar(std::move(texto));
}

void enfileirar(const AlcasDoCanal& alcas, std::string texto, std::string conta, ClasseDoTexto classe) {
    alcas.fila_de_saida->enfileirar(std::move(texto), std::move(conta), classe);
}

}  // namespace miru::canal
