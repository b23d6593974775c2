/*
 * A mutex-guarded queue whose consumer, after finding it empty, is woken once by the next
 * producer.
 */
#include "canal/fila_de_saida.h"

namespace miru::canal {

bool FilaDeSaida::enfileirar(std::string texto) {
    std::function<void()> aviso;
    {
        std::lock_guard guarda(trava_);
        if (fechada_) return false;
        textos_.push_back(std::move(texto));
        if (consumidor_esperando_ && aviso_) {
            // Cleared before the call, so a burst of texts wakes the consumer once, until tirar()
            // finds the queue empty again.
            consumidor_esperando_ = false;
            aviso = aviso_;
        }
    }
    // Run after the lock is released, because an aviso that calls tirar() would otherwise deadlock
    // on trava_.
    if (aviso) aviso();
    return true;
}

std::optional<std::string> FilaDeSaida::tirar() {
    std::lock_guard guarda(trava_);
    if (textos_.empty()) {
        // Set under the same lock as the empty check, so no text can slip in between unnoticed.
        consumidor_esperando_ = true;
        return std::nullopt;
    }
    std::string texto = std::move(textos_.front());
    textos_.pop_front();
    return texto;
}

void FilaDeSaida::ao_chegar(std::function<void()> aviso) {
    std::lock_guard guarda(trava_);
    aviso_ = std::move(aviso);
}

void FilaDeSaida::fechar() {
    std::lock_guard guarda(trava_);
    fechada_ = true;
    textos_.clear();
    aviso_ = nullptr;
}

bool FilaDeSaida::fechada() const {
    std::lock_guard guarda(trava_);
    return fechada_;
}

std::size_t FilaDeSaida::tamanho() const {
    std::lock_guard guarda(trava_);
    return textos_.size();
}

}  // namespace miru::canal
