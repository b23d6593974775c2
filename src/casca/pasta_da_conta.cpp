#include "casca/pasta_da_conta.h"

namespace miru::casca {

std::string nome_da_pasta(const std::string& conta_id) {
    if (conta_id.empty()) return "sem-id";
    std::string nome;
    for (std::size_t i = 0; i < conta_id.size(); ++i) {
        const auto c = static_cast<unsigned char>(conta_id[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-') {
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
                                     const std::string& conta_id) {
    return pasta_de_dados.value_or(pasta_temporaria) / "sessoes" / nome_da_pasta(conta_id);
}

}  // namespace miru::casca
