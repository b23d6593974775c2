/*
 * Parses addresses with uriparser into normalised parts and writes them back as text. analisar is
 * the gate: it checks host and port and copies each part out of the parser's memory, and the
 * accessors build on those copies. resolver goes through text, joining its reference to this
 * address and sending the result through analisar again, so a resolved address meets the same
 * checks. Scheme and host are held in lower case, which the default port lookup and the comparison
 * of origins rely on.
 */
#include "comum/endereco.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include <uriparser/Uri.h>

namespace miru {

namespace {

constexpr const char* kEnderecoInvalido = "endereco invalido";
constexpr const char* kHostInvalido = "host invalido";
constexpr const char* kPortaInvalida = "porta invalida";

std::string_view trecho_da_uri(const UriTextRangeA& r) {
    // The view points into memory the parsed URI refers to, so it must be copied before that
    // memory goes.
    if (r.first == nullptr || r.afterLast == nullptr) return {};
    return {r.first, static_cast<std::size_t>(r.afterLast - r.first)};
}

struct UriLiberada {
    // Frees what the URI holds but not the struct itself, which lives on the caller's stack.
    void operator()(UriUriA* uri) const { uriFreeUriMembersA(uri); }
};
using UriGuardada = std::unique_ptr<UriUriA, UriLiberada>;

// Where uriparser stopped tells the reader which part was wrong: the port after the host's ":",
// the host anywhere else in the authority.
std::string erro_na_posicao(std::string_view texto, std::size_t onde) {
    const auto separador = texto.find("://");
    if (separador == std::string_view::npos || esquema_de(texto).size() != separador) return kEnderecoInvalido;
    const std::size_t inicio = separador + 3;
    // With none of these characters find_first_of gives npos, and min turns that into the end of
    // the text.
    const std::size_t fim = std::min(texto.find_first_of("/?#", inicio), texto.size());
    if (onde < inicio || onde > fim) return kEnderecoInvalido;
    std::string_view autoridade = texto.substr(inicio, fim - inicio);
    std::size_t base = inicio;
    // The last "@" ends the user information, so colons before it are not taken for the port's.
    if (const auto arroba = autoridade.rfind('@'); arroba != std::string_view::npos) {
        if (onde <= base + arroba) return kEnderecoInvalido;  // in the user information
        base += arroba + 1;
        autoridade.remove_prefix(arroba + 1);
    }
    std::size_t dois_pontos = std::string_view::npos;
    // Colons inside the brackets belong to the IPv6 address; only one right after "]" starts a
    // port.
    if (autoridade.starts_with('[')) {
        const auto fecha = autoridade.find(']');
        if (fecha != std::string_view::npos && fecha + 1 < autoridade.size() && autoridade[fecha + 1] == ':')
            dois_pontos = fecha + 1;
    } else {
        dois_pontos = autoridade.find(':');
    }
    return dois_pontos != std::string_view::npos && onde > base + dois_pontos ? kPortaInvalida : kHostInvalido;
}

// RFC 5952: lower-case hex, no leading zeros, the longest run of two or more zero groups (the
// first of equals) as "::".
std::string ipv6_curto(const unsigned char (&bytes)[16]) {
    std::array<unsigned, 8> grupos{};
    for (std::size_t i = 0; i < 8; ++i) grupos[i] = (bytes[2 * i] << 8) | bytes[2 * i + 1];
    // 8 is past the last group and means that no run was found.
    std::size_t melhor = 8, tamanho_melhor = 0;
    for (std::size_t i = 0; i < 8;) {
        if (grupos[i] != 0) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < 8 && grupos[j] == 0) ++j;
        // Strictly longer keeps the first of equal runs: 2001:db8:0:0:1:0:0:1 becomes
        // "2001:db8::1:0:0:1". A single zero group is no run and is written "0".
        if (j - i > tamanho_melhor && j - i >= 2) melhor = i, tamanho_melhor = j - i;
        i = j;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string saida;
    for (std::size_t i = 0; i < 8; ++i) {
        if (i == melhor) {
            saida += "::";
            // The loop's own step adds the last one, landing on the group after the run.
            i += tamanho_melhor - 1;
            continue;
        }
        if (!saida.empty() && !saida.ends_with(':')) saida += ':';
        bool escrevendo = false;
        for (int deslocamento = 12; deslocamento >= 0; deslocamento -= 4) {
            const unsigned digito = (grupos[i] >> deslocamento) & 0xF;
            // Leading zeros are dropped, so 0x0db8 gives "db8", while the last digit is written
            // even when zero, so a zero group gives "0".
            if (digito != 0 || escrevendo || deslocamento == 0) {
                saida += kHex[digito];
                escrevendo = true;
            }
        }
    }
    return saida;
}

// A name as DNS and TLS take it, or an IPv4 literal (already normalised: lower case, escapes of
// unreserved characters decoded; an escape left is a byte that cannot be in a name).
bool nome_de_host_valido(std::string_view host) {
    // An empty host passes, as addresses without an authority have none. A "%" left by an escape
    // does not.
    return std::ranges::all_of(host, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
    });
}

std::string caminho_da_uri(const UriUriA& uri, bool com_autoridade) {
    std::string caminho;
    for (const UriPathSegmentA* s = uri.pathHead; s != nullptr; s = s->next) {
        // Segments come without their slashes. Under an authority each gets one; otherwise the
        // first gets it only in an absolute path, so "x:a/b" keeps "a/b".
        if (com_autoridade || s != uri.pathHead || uri.absolutePath) caminho += '/';
        caminho += trecho_da_uri(s->text);
    }
    // An absolute path without segments, as in "x:/", would otherwise come out empty.
    if (uri.pathHead == nullptr && uri.absolutePath) caminho = "/";
    return caminho;
}

}  // namespace

std::optional<std::uint16_t> ler_porta(std::string_view texto) {
    if (texto.empty()) return std::nullopt;
    std::uint32_t valor = 0;
    for (char c : texto) {
        if (c < '0' || c > '9') return std::nullopt;
        valor = valor * 10 + static_cast<std::uint32_t>(c - '0');
        // Tested after each digit, so the value never passes 655359 and cannot overflow however
        // long the text. Leading zeros are accepted, and so is 0, which analisar refuses.
        if (valor > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(valor);
}

std::optional<std::uint16_t> porta_do_esquema(std::string_view esquema) {
    // Compared as written, so the scheme must already be in lower case.
    if (esquema == "http" || esquema == "ws") return 80;
    if (esquema == "https" || esquema == "wss") return 443;
    return std::nullopt;
}

std::string esquema_de(std::string_view texto) {
    const auto dois_pontos = texto.find(':');
    if (dois_pontos == std::string_view::npos || dois_pontos == 0) return {};
    std::string esquema(texto.substr(0, dois_pontos));
    if (!std::isalpha(static_cast<unsigned char>(esquema.front()))) return {};
    for (char& c : esquema) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
        c = static_cast<char>(std::tolower(u));
    }
    return esquema;
}

Resultado<Endereco> Endereco::analisar(std::string_view texto) {
    UriUriA uri;
    const char* onde = nullptr;
    if (uriParseSingleUriExA(&uri, texto.data(), texto.data() + texto.size(), &onde) != URI_SUCCESS)
        return erro(erro_na_posicao(texto, onde ? static_cast<std::size_t>(onde - texto.data()) : 0));
    // Taken only once parsing succeeded; from here every early return frees the URI.
    UriGuardada guarda(&uri);
    if (uri.scheme.first == nullptr) return erro(kEnderecoInvalido);
    // Must come before the parts are read: it lowers the case of scheme and host and resolves dot
    // segments in the path.
    if (uriNormalizeSyntaxA(&uri) != URI_SUCCESS) return erro(kEnderecoInvalido);

    Endereco e;
    e.esquema_ = std::string(trecho_da_uri(uri.scheme));
    e.tem_autoridade_ = uri.hostText.first != nullptr || uri.hostData.ip6 != nullptr;
    // Only its presence is kept, so the user information is absent from every text written back.
    e.tem_usuario_ = uri.userInfo.first != nullptr;
    if (uri.hostData.ipFuture.first != nullptr) return erro(kHostInvalido);
    if (uri.hostData.ip6 != nullptr) {
        e.host_ = ipv6_curto(uri.hostData.ip6->data);
        e.host_ipv6_ = true;
    } else {
        e.host_ = std::string(trecho_da_uri(uri.hostText));
        if (!nome_de_host_valido(e.host_)) return erro(kHostInvalido);
    }
    if (uri.portText.first != nullptr) {
        const auto porta = trecho_da_uri(uri.portText);
        if (!porta.empty()) {
            const auto valor = ler_porta(porta);
            if (!valor || *valor == 0) return erro(kPortaInvalida);  // port 0 reaches nothing
            e.porta_escrita_ = valor;
        }
    }
    e.caminho_ = caminho_da_uri(uri, e.tem_autoridade_);
    if (uri.query.first != nullptr) e.consulta_ = std::string(trecho_da_uri(uri.query));
    return e;
}

Resultado<Endereco> Endereco::resolver(std::string_view referencia) const {
    if (referencia.data() == nullptr) referencia = "";  // an empty reference is this address
    const std::string base_texto = texto();
    UriUriA base, relativa, resolvida;
    const char* onde = nullptr;
    if (uriParseSingleUriExA(&base, base_texto.data(), base_texto.data() + base_texto.size(), &onde) != URI_SUCCESS)
        return erro(kEnderecoInvalido);
    UriGuardada guarda_base(&base);
    if (uriParseSingleUriExA(&relativa, referencia.data(), referencia.data() + referencia.size(), &onde) !=
        URI_SUCCESS)
        return erro(kEnderecoInvalido);
    UriGuardada guarda_relativa(&relativa);
    if (uriAddBaseUriA(&resolvida, &relativa, &base) != URI_SUCCESS) return erro(kEnderecoInvalido);
    // Declared last and so freed first, while the two URIs it was built from still exist.
    UriGuardada guarda_resolvida(&resolvida);
    int tamanho = 0;
    if (uriToStringCharsRequiredA(&resolvida, &tamanho) != URI_SUCCESS) return erro(kEnderecoInvalido);
    // The required size leaves out the terminator that uriToStringA writes, hence one more here
    // and the resize after it.
    std::string saida(static_cast<std::size_t>(tamanho) + 1, '\0');
    if (uriToStringA(saida.data(), &resolvida, tamanho + 1, nullptr) != URI_SUCCESS) return erro(kEnderecoInvalido);
    saida.resize(static_cast<std::size_t>(tamanho));
    return analisar(saida);
}

std::optional<std::uint16_t> Endereco::porta() const {
    if (porta_escrita_) return porta_escrita_;
    return porta_do_esquema(esquema_);
}

std::string Endereco::alvo() const {
    std::string alvo = caminho_.empty() ? "/" : caminho_;
    if (consulta_) alvo += "?" + *consulta_;
    return alvo;
}

std::string Endereco::host_na_autoridade() const { return host_ipv6_ ? "[" + host_ + "]" : host_; }

std::string Endereco::autoridade() const {
    std::string autoridade = host_na_autoridade();
    if (porta_escrita_ && porta_escrita_ != porta_do_esquema(esquema_)) autoridade += ":" + std::to_string(*porta_escrita_);
    return autoridade;
}

std::optional<std::string> Endereco::origem() const {
    // Without a host there is no origin to compare, so callers must handle the empty result.
    if (host_.empty()) return std::nullopt;
    return esquema_ + "://" + autoridade();
}

std::string Endereco::texto() const {
    std::string texto = esquema_ + ":";
    if (tem_autoridade_) texto += "//" + autoridade();
    // A path of "//…" without an authority would read back as one ("x:/.//a" is "x://a" else).
    else if (caminho_.starts_with("//")) texto += "/.";
    texto += caminho_;
    if (consulta_) texto += "?" + *consulta_;
    return texto;
}

}  // namespace miru
