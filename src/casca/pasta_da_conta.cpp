#include "casca/pasta_da_conta.h"

#include <algorithm>

namespace miru::casca {

namespace {

bool fica(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}
bool maiuscula(unsigned char c) { return c >= 'A' && c <= 'Z'; }

std::string escapar(const std::string& conta_id, bool maiusculas_ficam) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (conta_id.empty()) return "_";
    std::string nome;
    nome.reserve(conta_id.size());
    for (const char caractere : conta_id) {
        const auto c = static_cast<unsigned char>(caractere);
        if (fica(c) && (maiusculas_ficam || !maiuscula(c))) {
            nome.push_back(caractere);
        } else {
            nome.push_back('_');
            nome.push_back(kHex[c >> 4]);
            nome.push_back(kHex[c & 0x0F]);
        }
    }
    return nome;
}

// The entry of `pasta` spelled exactly `nome` (a case-blind file system finds "caixa" as "Caixa").
bool existe_com_este_nome(const std::filesystem::path& pasta, const std::string& nome) {
    std::error_code falha;
    for (std::filesystem::directory_iterator it(pasta, falha), fim; !falha && it != fim; it.increment(falha)) {
        const auto u8 = it->path().filename().u8string();
        if (std::string(u8.begin(), u8.end()) == nome) return it->is_directory(falha);
    }
    return false;
}

std::filesystem::path caminho(const std::filesystem::path& pasta, const std::string& nome) {
    return pasta / std::filesystem::path(std::u8string(nome.begin(), nome.end()));
}

char minuscula(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string nome_da_pasta(const std::string& conta_id) { return escapar(conta_id, false); }

std::string nome_anterior_da_pasta(const std::string& conta_id) { return escapar(conta_id, true); }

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
    const std::string nome = nome_da_pasta(conta_id);
    auto propria = caminho(sessoes, nome);
    if (existe_com_este_nome(sessoes, nome)) return propria;
    for (const std::string& anterior : {nome_anterior_da_pasta(conta_id), nome_antigo_da_pasta(conta_id)}) {
        if (anterior == nome || !existe_com_este_nome(sessoes, anterior)) continue;
        const auto antiga = caminho(sessoes, anterior);
        if (em_uso && em_uso(antiga)) continue;
        std::error_code falha;
        std::filesystem::rename(antiga, propria, falha);
        return falha ? antiga : propria;
    }
    return propria;
}

void renomear_pastas_com_maiusculas(const std::filesystem::path& sessoes,
                                    const std::function<bool(const std::filesystem::path&)>& em_uso) {
    std::vector<std::string> nomes;
    std::error_code falha;
    for (std::filesystem::directory_iterator it(sessoes, falha), fim; !falha && it != fim; it.increment(falha)) {
        const auto u8 = it->path().filename().u8string();
        std::string nome(u8.begin(), u8.end());
        // Only a name that is the id itself: one with "_" may be any of several ids.
        if (std::all_of(nome.begin(), nome.end(), [](char c) { return fica(static_cast<unsigned char>(c)); }) &&
            std::any_of(nome.begin(), nome.end(), [](char c) { return maiuscula(static_cast<unsigned char>(c)); }))
            nomes.push_back(std::move(nome));
    }
    for (const auto& nome : nomes) {
        const auto antiga = caminho(sessoes, nome);
        const std::string novo = nome_da_pasta(nome);
        if ((em_uso && em_uso(antiga)) || existe_com_este_nome(sessoes, novo)) continue;
        std::error_code ignorado;
        std::filesystem::rename(antiga, caminho(sessoes, novo), ignorado);
    }
}

bool mesma_pasta(const std::filesystem::path& a, const std::filesystem::path& b) {
    const std::string x = a.generic_string();
    const std::string y = b.generic_string();
    return std::equal(x.begin(), x.end(), y.begin(), y.end(),
                      [](char p, char q) { return minuscula(p) == minuscula(q); });
}

}  // namespace miru::casca
