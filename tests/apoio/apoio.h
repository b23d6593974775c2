#pragma once
// Small fixtures shared by the tests.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace miru::teste {

// Sets or unsets environment variables for one test and restores them afterwards.
class Ambiente {
public:
    Ambiente() = default;
    Ambiente(const Ambiente&) = delete;
    Ambiente& operator=(const Ambiente&) = delete;
    ~Ambiente();
    Ambiente& definir(const std::string& nome, const std::string& valor);
    Ambiente& remover(const std::string& nome);

private:
    void lembrar(const std::string& nome);
    std::vector<std::pair<std::string, std::optional<std::string>>> antigos_;
};

// A fresh folder removed at the end of the test.
class PastaTemporaria {
public:
    PastaTemporaria();
    PastaTemporaria(const PastaTemporaria&) = delete;
    PastaTemporaria& operator=(const PastaTemporaria&) = delete;
    ~PastaTemporaria();
    const std::filesystem::path& caminho() const { return caminho_; }
    std::filesystem::path operator/(const std::string& nome) const { return caminho_ / nome; }

private:
    std::filesystem::path caminho_;
};

void escrever(const std::filesystem::path& arquivo, const std::string& conteudo);
std::string ler(const std::filesystem::path& arquivo);

}  // namespace miru::teste
