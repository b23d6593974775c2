#include "casca/perfis_a_apagar.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "casca/pasta_da_conta.h"
#include "comum/log.h"
#include "plataforma/arquivo_atomico.h"

namespace miru::casca {

PerfisAApagar::PerfisAApagar(std::optional<std::filesystem::path> pasta_de_dados) {
    if (!pasta_de_dados) return;
    arquivo_ = *pasta_de_dados / "perfis-a-apagar";
    std::ifstream entrada(*arquivo_, std::ios::binary);
    for (std::string linha; std::getline(entrada, linha);)
        if (!linha.empty()) lista_.push_back(std::filesystem::path(std::u8string(linha.begin(), linha.end())));
}

bool PerfisAApagar::anotado(const std::filesystem::path& perfil) const {
    return std::any_of(lista_.begin(), lista_.end(), [&](const auto& p) { return mesma_pasta(p, perfil); });
}

void PerfisAApagar::anotar(const std::filesystem::path& perfil) {
    if (anotado(perfil)) return;
    lista_.push_back(perfil);
    gravar();
}

bool PerfisAApagar::apagar(const std::filesystem::path& perfil) {
    std::error_code falha;
    const bool existia = std::filesystem::exists(perfil, falha);
    if (!existia && !falha)
        falha = std::make_error_code(std::errc::no_such_file_or_directory);
    else if (!falha)
        std::filesystem::remove_all(perfil, falha);
    if (falha) registrar("[miru][casca] nao apaguei a pasta de " + perfil.string() + ": " + falha.message());
    // A folder that is not there owes nothing more.
    const bool apagada = !falha || !existia;
    if (apagada && anotado(perfil)) {
        std::erase_if(lista_, [&](const auto& p) { return mesma_pasta(p, perfil); });
        gravar();
    }
    return apagada;
}

void PerfisAApagar::apagar_os_pendentes() {
    for (const auto& perfil : pendentes()) {
        std::error_code falha;
        if (std::filesystem::exists(perfil, falha) || falha) {
            apagar(perfil);
            continue;
        }
        std::erase_if(lista_, [&](const auto& p) { return mesma_pasta(p, perfil); });
        gravar();
    }
}

void PerfisAApagar::mudar_de_pasta(const std::filesystem::path& de, const std::filesystem::path& para) {
    bool mudou = false;
    for (auto& p : lista_) {
        const auto relativo = p.lexically_relative(de);
        if (relativo.empty() || *relativo.begin() == "..") continue;
        p = para / relativo;
        mudou = true;
    }
    if (mudou) gravar();
}

void PerfisAApagar::gravar() {
    if (!arquivo_) return;
    std::string texto;
    for (const auto& p : lista_) {
        const auto u8 = p.u8string();
        texto.append(u8.begin(), u8.end());
        texto += '\n';
    }
    if (auto gravado = plataforma::escrever_atomico(*arquivo_, texto); !gravado)
        registrar("[miru][casca] nao guardei a lista de perfis a apagar: " + gravado.erro());
}

}  // namespace miru::casca
