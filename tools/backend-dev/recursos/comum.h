#pragma once
// Small readers shared by the handlers.
#include <optional>
#include <string>

#include "backend-dev/http.h"

namespace miru::simulador {

// The member when it has the type asked for, else the default.
inline std::string texto_ou(const json& objeto, const char* nome, const std::string& padrao) {
    auto it = objeto.find(nome);
    return it != objeto.end() && it->is_string() ? it->get<std::string>() : padrao;
}

inline bool booleano_ou(const json& objeto, const char* nome, bool padrao) {
    auto it = objeto.find(nome);
    return it != objeto.end() && it->is_boolean() ? it->get<bool>() : padrao;
}

// A query parameter as an unsigned number; nullopt when absent or not a plain decimal.
std::optional<unsigned long long> numero_da_consulta(const Pedido& pedido, const std::string& nome);

}  // namespace miru::simulador
