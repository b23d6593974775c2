#pragma once
// One reading of web addresses for the whole host (RFC 3986, through uriparser), normalised:
// scheme and host in lower case, percent-encoded unreserved characters decoded, dot segments
// removed, IPv6 literals in their short form (RFC 5952), a port by its value. Each subsystem's
// own rules (which schemes, whether user information may come) stay with it, on top of this.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "comum/resultado.h"

namespace miru {

// A port as written after the ":": decimal digits only (leading zeros are the same number),
// 0 to 65535. No sign, no spaces.
std::optional<std::uint16_t> ler_porta(std::string_view texto);

// The port an address of the scheme means when it names none: http and ws 80, https and wss 443.
std::optional<std::uint16_t> porta_do_esquema(std::string_view esquema);

// The scheme of a text in lower case, by the URI grammar (a letter, then letters, digits, "+",
// "-", "."; then ":"), without reading the rest; "" when the text does not begin with one.
std::string esquema_de(std::string_view texto);

class Endereco {
public:
    // An absolute address. Errors (one text each): "endereco invalido" (not an address, or no
    // scheme), "host invalido" (a host that is neither a name of letters, digits, "-", "." and
    // "_" nor an IP literal: non-ASCII and escaped hosts included, since no IDNA is done here),
    // "porta invalida" (not digits, 0, or over 65535). An empty host is not an error here
    // ("file:///x"); an empty port ("h:/") is the scheme's.
    static Resultado<Endereco> analisar(std::string_view texto);

    // `referencia` (absolute, "//host…", "/path", "path", "?query", "") resolved against this
    // address as RFC 3986 section 5 says.
    Resultado<Endereco> resolver(std::string_view referencia) const;

    const std::string& esquema() const { return esquema_; }
    bool tem_autoridade() const { return tem_autoridade_; }  // "//" after the scheme
    bool tem_usuario() const { return tem_usuario_; }        // user information, even an empty one
    const std::string& host() const { return host_; }        // IPv6 without brackets; "" when none
    bool host_ipv6() const { return host_ipv6_; }
    std::optional<std::uint16_t> porta_escrita() const { return porta_escrita_; }
    // The port written, else the scheme's; nullopt when neither says.
    std::optional<std::uint16_t> porta() const;
    const std::string& caminho() const { return caminho_; }  // "" when the address has none
    const std::optional<std::string>& consulta() const { return consulta_; }  // without the "?"

    // What an HTTP request line asks for: the path ("/" when empty), then "?" and the query.
    std::string alvo() const;
    // The host as an authority writes it: an IPv6 literal in brackets.
    std::string host_na_autoridade() const;
    // host_na_autoridade, with ":port" when a port is written and is not the scheme's: what a
    // Host header carries.
    std::string autoridade() const;
    // "scheme://authority" for an address with a host; nullopt for one without (about:, data:,
    // mailto:, "https:///x").
    std::optional<std::string> origem() const;
    // The whole normalised address without user information and fragment.
    std::string texto() const;

    bool operator==(const Endereco&) const = default;

private:
    std::string esquema_;
    bool tem_autoridade_ = false;
    bool tem_usuario_ = false;
    std::string host_;
    bool host_ipv6_ = false;
    std::optional<std::uint16_t> porta_escrita_;
    std::string caminho_;
    std::optional<std::string> consulta_;
};

}  // namespace miru
