/*
 * Reads and changes the process environment through the C library, passing bytes through
 * unchanged.
 */
#include "plataforma/variaveis.h"

#include <cstdlib>

namespace miru::plataforma {

std::optional<std::string> ler_variavel(const std::string& nome) {
    const char* valor = std::getenv(nome.c_str());
    if (valor == nullptr) return std::nullopt;
    // A variable set to nothing gives an empty string, not nullopt.
    return std::string(valor);
}

void definir_variavel(const std::string& nome, const std::optional<std::string>& valor) {
    if (valor) ::setenv(nome.c_str(), valor->c_str(), 1);
    else ::unsetenv(nome.c_str());
}

}  // namespace miru::plataforma
