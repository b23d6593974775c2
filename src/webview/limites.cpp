#include "webview/limites.h"

#include <algorithm>

#include "comum/log.h"

namespace miru::webview {

void RegistroLimitado::registrar(std::string_view tipo, const std::string& linha) {
    const auto agora = relogio_();
    auto it = tipos_.find(tipo);
    if (it == tipos_.end()) it = tipos_.emplace(std::string(tipo), Tipo{}).first;
    auto& t = it->second;
    if (t.ultimo && agora - *t.ultimo < std::chrono::minutes(1)) {
        ++t.calados;
        return;
    }
    std::string texto = linha;
    if (t.calados > 0) texto += " (e mais " + std::to_string(t.calados) + " desde a ultima linha)";
    miru::registrar(texto);
    t.ultimo = agora;
    t.calados = 0;
}

std::string endereco_no_log(std::string_view endereco) {
    if (endereco.size() <= kTamanhoNoLog) return std::string(endereco);
    std::size_t corte = kTamanhoNoLog;
    while (corte > 0 && (static_cast<unsigned char>(endereco[corte]) & 0xC0) == 0x80) --corte;
    return std::string(endereco.substr(0, corte)) + "...";
}

bool Cota::aceitar(std::chrono::steady_clock::time_point agora) {
    while (!aceitos_.empty() && agora - aceitos_.front() >= janela_) aceitos_.pop_front();
    if (aceitos_.size() >= quantos_) return false;
    aceitos_.push_back(agora);
    return true;
}

bool Balde::tirar(std::chrono::steady_clock::time_point agora, double quanto) {
    if (ultimo_) {
        const double passados = std::chrono::duration<double>(agora - *ultimo_).count();
        nivel_ = std::min(capacidade_, nivel_ + std::max(0.0, passados) * por_segundo_);
    }
    ultimo_ = agora;
    if (quanto > nivel_) return false;
    nivel_ -= quanto;
    return true;
}

}  // namespace miru::webview
