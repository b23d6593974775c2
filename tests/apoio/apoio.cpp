/*
 * Keeps a test's changes to the process environment and the temporary directory within a scope.
 * Ambiente stores a variable's previous value before changing it and puts it back in its
 * destructor; PastaTemporaria owns a new directory and deletes it in the same way. The two free
 * functions write and read whole files as raw bytes.
 */
#include "apoio/apoio.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "plataforma/variaveis.h"

namespace miru::teste {

void Ambiente::lembrar(const std::string& nome) {
    // A name already stored is left alone, so two changes in a row still restore the value from
    // before the first.
    for (const auto& [n, _] : antigos_)
        if (n == nome) return;
    antigos_.emplace_back(nome, plataforma::ler_variavel(nome));
}

Ambiente& Ambiente::definir(const std::string& nome, const std::string& valor) {
    lembrar(nome);
    plataforma::definir_variavel(nome, valor);
    return *this;
}

Ambiente& Ambiente::remover(const std::string& nome) {
    lembrar(nome);
    plataforma::definir_variavel(nome, std::nullopt);
    return *this;
}

Ambiente::~Ambiente() {
    for (auto it = antigos_.rbegin(); it != antigos_.rend(); ++it) {
        plataforma::definir_variavel(it->first, it->second);
    }
}

PastaTemporaria::PastaTemporaria() {
    std::random_device aleatorio;
    for (int tentativa = 0; tentativa < 100; ++tentativa) {
        auto candidato = std::filesystem::temp_directory_path() /
                         ("miru-teste-" + std::to_string(aleatorio()));
        // create_directory returns false when the name already exists, and then another random
        // name is tried.
        if (std::filesystem::create_directory(candidato)) {
            caminho_ = candidato;
            return;
        }
    }
    throw std::runtime_error("sem pasta temporaria");
}

PastaTemporaria::~PastaTemporaria() {
    // A destructor must not throw, so a failed removal is ignored.
    std::error_code ignorado;
    std::filesystem::remove_all(caminho_, ignorado);
}

void escrever(const std::filesystem::path& arquivo, const std::string& conteudo) {
    std::filesystem::create_directories(arquivo.parent_path());
    std::ofstream(arquivo, std::ios::binary) << conteudo;
}

std::string ler(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
}

}  // namespace miru::teste
