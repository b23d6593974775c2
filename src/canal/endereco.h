#pragma once
// The channel's WebSocket address (ws:// or wss://) cut into what a connection needs, and the
// check that the token can travel in a header.
#include <cstdint>
#include <string>
#include <string_view>

#include "comum/resultado.h"

namespace miru::canal {

struct EnderecoDoCanal {
    bool com_tls = false;
    std::string servidor;   // name or address literal, without IPv6 brackets: to connect, SNI
    std::uint16_t porta = 0;
    std::string cabecalho_host;  // the Host header: the authority's host, plus the port when not the default
    std::string alvo;       // path and query; "/" when the address has none
};

// Scheme case-insensitive (ws: port 80, wss: TLS and port 443); no user information; a fragment
// is dropped. The address is read as every address is (comum/endereco.h): a port by its value
// (leading zeros are the same port, an empty one is the default), host case and escapes
// normalised, so the Host header is written in one canonical form.
Resultado<EnderecoDoCanal> interpretar_endereco(std::string_view endereco);

// True when the text can be an HTTP header value as written: visible characters, spaces and
// tabs, no control characters (a CR or LF would start a header of its own).
bool valor_de_cabecalho_valido(std::string_view valor);

}  // namespace miru::canal
