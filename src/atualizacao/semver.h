#pragma once
// Semantic versions (MAJOR.MINOR.PATCH, optional pre-release and build metadata) and their
// precedence: a pre-release comes before its release; build metadata never counts.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "comum/resultado.h"

namespace miru::atualizacao {

struct Versao {
    std::uint64_t maior = 0;
    std::uint64_t menor = 0;
    std::uint64_t correcao = 0;
    std::vector<std::string> pre;  // identifiers of the pre-release, in order
    std::string build;

    // Precedence only (build metadata ignored), so 1.0.0+a and 1.0.0+b compare equal.
    std::strong_ordering operator<=>(const Versao& outra) const;
    bool operator==(const Versao& outra) const { return (*this <=> outra) == 0; }
};

Resultado<Versao> analisar_versao(std::string_view texto);

}  // namespace miru::atualizacao
