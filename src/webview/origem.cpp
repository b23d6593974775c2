#include "webview/origem.h"

#include <algorithm>
#include <cctype>

#include "comum/endereco.h"

namespace miru::webview {

namespace {

// The schemes a browser reads with its special rules (WHATWG URL), "\" as "/" among them.
bool esquema_especial(std::string_view esquema) {
    return esquema == "http" || esquema == "https" || esquema == "ws" || esquema == "wss" || esquema == "ftp";
}

}  // namespace

std::optional<std::string> origem_de(std::string_view endereco) {
    for (unsigned char c : endereco)
        if (c <= 0x20 || c == 0x7f) return std::nullopt;  // never a canonical address
    const std::string esquema = esquema_de(endereco);
    if (esquema == "blob") {
        const auto dentro = endereco.substr(5);
        if (esquema_de(dentro) == "blob") return std::nullopt;  // a blob of a blob is opaque
        return origem_de(dentro);
    }
    if (esquema.empty() || esquema == "file") return std::nullopt;
    auto resto = endereco.substr(esquema.size() + 1);
    if (!resto.starts_with("//")) return std::nullopt;
    // Only the scheme and the authority make the origin: a path or query a browser keeps raw
    // ("|", "[") never costs a page its origin. A browser ends the authority at "\" too, so a
    // host is never hidden behind one.
    const auto fim = resto.find_first_of(esquema_especial(esquema) ? "/?#\\" : "/?#", 2);
    auto lido = Endereco::analisar(endereco.substr(0, esquema.size() + 1 + std::min(fim, resto.size())));
    if (!lido) return std::nullopt;
    return lido->origem();
}

bool mesma_origem(std::string_view endereco, std::string_view outro) {
    auto a = origem_de(endereco);
    auto b = origem_de(outro);
    // Both must hold a value first, since two empty optionals compare equal and two opaque
    // addresses would otherwise match.
    return a && b && *a == *b;
}

std::string endereco_de_arquivo(const std::filesystem::path& caminho) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string saida = "file://";
    const auto generico = caminho.generic_u8string();
    // A drive's path ("C:/Users/...") has no leading slash of its own: "file:///C:/Users/...".
    if (!generico.starts_with(u8"/")) saida += '/';
    for (const char8_t c8 : generico) {
        const auto c = static_cast<unsigned char>(c8);
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~' || c == ':') {
            saida += static_cast<char>(c);
        } else {
            saida += '%';
            saida += kHex[c >> 4];
            saida += kHex[c & 0xf];
        }
    }
    return saida;
}

}  // namespace miru::webview
