#include "verificador/navegador.h"

#include "verificador/texto.h"

#include <fstream>

#include "comum/log.h"
#include "servicos/ambiente.h"

namespace miru::verificador {

std::optional<int> como_navegador(const std::vector<std::string>& argumentos) {
    const auto arquivo = ambiente::ler(kVariavelDoNavegador);
    if (!arquivo || argumentos.size() != 1) return std::nullopt;
    std::ofstream saida(caminho(*arquivo), std::ios::binary | std::ios::app);
    saida << escapar_linha(argumentos[0]) << "\n";
    return saida.flush() ? 0 : 1;
}

}  // namespace miru::verificador
