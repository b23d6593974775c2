#pragma once
// A small embedded-file table built at test time.
#include <map>
#include <string>
#include <vector>

#include "servicos/arquivos_embutidos.h"

namespace miru::teste {

class Tabela {
public:
    explicit Tabela(const std::map<std::string, std::string>& arquivos);
    std::span<const ArquivoEmbutido> span() const { return entradas_; }
    // Corrupts the compressed bytes of one entry.
    void estragar(const std::string& caminho);

private:
    std::vector<std::string> caminhos_;
    std::vector<std::vector<unsigned char>> dados_;
    std::vector<ArquivoEmbutido> entradas_;
};

}  // namespace miru::teste
