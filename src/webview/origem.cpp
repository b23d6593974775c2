#include "webview/origem.h"

#include <algorithm>
#include <cctype>

namespace miru::webview {

namespace {

std::string minusculas(std::string_view texto) {
    std::string saida(texto);
    std::ranges::transform(saida, saida.begin(), [](unsigned char c) { return std::tolower(c); });
    return saida;
}

bool eh_do_esquema(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::string esquema_de(std::string_view endereco) {
    const auto dois_pontos = endereco.find(':');
    if (dois_pontos == std::string_view::npos || dois_pontos == 0) return {};
    const auto esquema = endereco.substr(0, dois_pontos);
    if (!std::isalpha(static_cast<unsigned char>(esquema.front())) || !std::ranges::all_of(esquema, eh_do_esquema))
        return {};
    return minusculas(esquema);
}

std::optional<std::string> origem_de(std::string_view endereco) {
    for (unsigned char c : endereco)
        if (c <= 0x20 || c == 0x7f) return std::nullopt;  // never a canonical address
    std::string esquema = esquema_de(endereco);
    if (esquema.empty()) return std::nullopt;
    if (esquema == "blob") return origem_de(endereco.substr(5));
    auto resto = endereco.substr(esquema.size() + 1);
    if (!resto.starts_with("//") || esquema == "file") return std::nullopt;
    resto.remove_prefix(2);
    // A browser ends the authority at "\" too, so a host is never hidden behind one.
    auto autoridade = resto.substr(0, resto.find_first_of("/?#\\"));
    if (const auto arroba = autoridade.rfind('@'); arroba != std::string_view::npos)
        autoridade.remove_prefix(arroba + 1);
    std::string_view host = autoridade;
    std::string_view porta;
    if (autoridade.starts_with('[')) {
        const auto fecha = autoridade.find(']');
        if (fecha == std::string_view::npos) return std::nullopt;
        host = autoridade.substr(0, fecha + 1);
        const auto depois = autoridade.substr(fecha + 1);
        if (!depois.empty()) {
            if (depois.front() != ':') return std::nullopt;
            porta = depois.substr(1);
        }
    } else if (const auto dp = autoridade.find(':'); dp != std::string_view::npos) {
        host = autoridade.substr(0, dp);
        porta = autoridade.substr(dp + 1);
    }
    if (host.empty() || !std::ranges::all_of(porta, [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    while (porta.size() > 1 && porta.front() == '0') porta.remove_prefix(1);
    const bool padrao = ((esquema == "http" || esquema == "ws") && porta == "80") ||
                        ((esquema == "https" || esquema == "wss") && porta == "443");
    std::string origem = esquema + "://" + minusculas(host);
    if (!porta.empty() && !padrao) origem += ":" + std::string(porta);
    return origem;
}

bool mesma_origem(std::string_view endereco, std::string_view outro) {
    auto a = origem_de(endereco);
    auto b = origem_de(outro);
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
