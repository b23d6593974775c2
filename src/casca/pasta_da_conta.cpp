#include "casca/pasta_da_conta.h"

#include <algorithm>

namespace miru::casca {

namespace {

bool fica(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

char minuscula(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string nome_da_pasta(const std::string& conta_id) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (conta_id.empty()) return "_";
    std::string nome;
    nome.reserve(conta_id.size());
    for (const char caractere : conta_id) {
        const auto c = static_cast<unsigned char>(caractere);
        if (fica(c)) {
            nome.push_back(caractere);
        } else {
            nome.push_back('_');
            nome.push_back(kHex[c >> 4]);
            nome.push_back(kHex[c & 0x0F]);
        }
    }
    return nome;
}

std::string nome_antigo_da_pasta(const std::string& conta_id) {
    if (conta_id.empty()) return "sem-id";
    std::string nome;
    for (std::size_t i = 0; i < conta_id.size(); ++i) {
        const auto c = static_cast<unsigned char>(conta_id[i]);
        if (fica(c)) {
            nome.push_back(static_cast<char>(c));
        } else {
            nome.push_back('_');
            // One "_" per character: skip the continuation bytes of a UTF-8 sequence.
            while (i + 1 < conta_id.size() && (static_cast<unsigned char>(conta_id[i + 1]) & 0xC0) == 0x80 &&
                   c >= 0xC0)
                ++i;
        }
    }
    return nome;
}

std::filesystem::path pasta_da_conta(const std::optional<std::filesystem::path>& pasta_de_dados,
                                     const std::filesystem::path& pasta_temporaria,
                                     const std::string& conta_id,
                                     const std::function<bool(const std::filesystem::path&)>& em_uso) {
    const auto sessoes = pasta_de_dados.value_or(pasta_temporaria) / "sessoes";
    auto propria = sessoes / nome_da_pasta(conta_id);
    const auto antiga = sessoes / nome_antigo_da_pasta(conta_id);
    if (antiga == propria) return propria;
    std::error_code falha;
    if (std::filesystem::exists(propria, falha) || falha) return propria;
    if (!std::filesystem::is_directory(antiga, falha) || falha) return propria;
    if (em_uso && em_uso(antiga)) return propria;
    return antiga;
}

bool mesma_pasta(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::string x = a.generic_string();
    const std::string y = b.generic_string();
    return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                      [](char p, char q) { return minuscula(p) == minuscula(q); });
}

}  // namespace miru::casca
