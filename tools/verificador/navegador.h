#pragma once
// The seller's default browser, stood in for by this same program: the client runs it with the
// address as its one argument (MIRU_CLIENTE_NAVEGADOR), and it appends the address to the file
// this variable names.
#include <optional>
#include <string>
#include <vector>

namespace miru::verificador {

inline constexpr const char* kVariavelDoNavegador = "MIRU_VERIFICADOR_NAVEGADOR";

// When this run is the stand-in (the variable set, one argument): the exit code.
std::optional<int> como_navegador(const std::vector<std::string>& argumentos);

}  // namespace miru::verificador
