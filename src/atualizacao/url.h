#pragma once
// The addresses the updater fetches: the manifest endpoint, the package, and redirects.
#include <cstdint>
#include <string>
#include <string_view>

#include "comum/resultado.h"

namespace miru::atualizacao {

struct Url {
    bool comTls = true;           // https (else http)
    std::string servidor;         // host name or address, without brackets, lower case
    std::uint16_t porta = 443;
    std::string alvo = "/";       // path and query; the fragment is dropped
    bool operator==(const Url&) const = default;

    std::string cabecalho_host() const;  // "host", "host:port" off the default, "[::1]:port"
    std::string texto() const;
};

// An absolute http or https address. Plain http is refused except on the loopback (local
// development servers): the manifest tells what to install, so it comes over TLS.
Resultado<Url> analisar_url(std::string_view texto);

// A redirect's Location, resolved against `base` as RFC 3986 says (absolute, "//host…", a path,
// "?query"), then held to analisar_url's rules.
Resultado<Url> resolver_url(const Url& base, std::string_view referencia);

// An address reached from `de` (a redirect's target, or the package a manifest fetched from `de`
// names): never down from https to plain http. Plain http stays possible only where `de` was
// plain http itself, which analisar_url allows on the loopback alone.
Resultado<Url> a_partir_de(const Url& de, Resultado<Url> para);

}  // namespace miru::atualizacao
