#pragma once
// The command line of miru-verificador.
#include <filesystem>
#include <string>
#include <vector>

#include "comum/resultado.h"
#include "verificador/roteiro.h"

namespace miru::verificador {

struct OpcoesDaLinha {
    OpcoesDoRoteiro roteiro;
    bool ajuda = false;
};

// `ao_lado`: the client's default path (beside this program).
Resultado<OpcoesDaLinha> ler_opcoes(const std::vector<std::string>& argumentos, const std::filesystem::path& ao_lado);
std::string texto_de_ajuda();

}  // namespace miru::verificador
