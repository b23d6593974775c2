#pragma once
// The command line of miru-backend-dev and what it prints once it listens.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backend-dev/backend.h"
#include "comum/resultado.h"

namespace miru::simulador {

struct Opcoes {
    std::uint16_t porta = 0;
    std::filesystem::path pasta_whatsapp;
    std::filesystem::path pasta_de_atualizacoes;
    std::optional<std::filesystem::path> arquivo_de_enderecos;
    bool recuperacao = true;
    bool ajuda = false;
};

// The arguments after the program's name. Errors name the flag at fault.
Resultado<Opcoes> ler_opcoes(const std::vector<std::string>& argumentos);
std::string texto_de_ajuda();

// The addresses as KEY=VALUE lines (a shell can source them), with a commented example of
// signing in and of sending a command.
std::string texto_dos_enderecos(std::uint16_t porta);

}  // namespace miru::simulador
