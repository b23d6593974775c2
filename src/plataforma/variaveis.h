#pragma once
// The process environment as bytes (variaveis_posix.cpp, variaveis_win32.cpp). Any thread.
//
// Where the environment is UTF-16, valid text comes out as UTF-8, and a unit that is not part of
// valid UTF-16 (an unpaired surrogate) comes out as bytes that are not valid UTF-8 — so "not
// valid Unicode" means the same on every system. definir_variavel() is the inverse: bytes that
// are not UTF-8 go in as unpaired surrogates.
#include <optional>
#include <string>

namespace miru::plataforma {

std::optional<std::string> ler_variavel(const std::string& nome);
// nullopt removes the variable.
void definir_variavel(const std::string& nome, const std::optional<std::string>& valor);

}  // namespace miru::plataforma
