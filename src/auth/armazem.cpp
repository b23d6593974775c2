#include "auth/armazem.h"

#include <fstream>
#include <iterator>

#include "main/ambiente.h"

namespace miru::auth {

std::optional<std::string> ler_texto_utf8(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    if (!entrada) return std::nullopt;
    std::string conteudo((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
    if (entrada.bad() || !ambiente::utf8_valido(conteudo)) return std::nullopt;
    return conteudo;
}

std::optional<std::string> ler_token_guardado(const std::optional<std::filesystem::path>& pasta) {
    if (!pasta) return std::nullopt;
    auto conteudo = ler_texto_utf8(*pasta / kArquivoToken);
    if (!conteudo) return std::nullopt;
    std::string token = ambiente::aparar_unicode(*conteudo);
    if (token.empty()) return std::nullopt;
    return token;
}

std::optional<std::string> escolher_token(const std::optional<std::filesystem::path>& pasta) {
    if (auto token = ambiente::token()) return token;
    return ler_token_guardado(pasta);
}

}  // namespace miru::auth
