#include "backend-dev/recursos/comum.h"

#include <charconv>

namespace miru::simulador {

std::optional<unsigned long long> numero_da_consulta(const Pedido& pedido, const std::string& nome) {
    auto it = pedido.consulta.find(nome);
    if (it == pedido.consulta.end() || it->second.empty()) return std::nullopt;
    unsigned long long valor = 0;
    const auto* fim = it->second.data() + it->second.size();
    auto [ponteiro, erro] = std::from_chars(it->second.data(), fim, valor);
    if (erro != std::errc{} || ponteiro != fim) return std::nullopt;
    return valor;
}

}  // namespace miru::simulador
