#pragma once
// The backend base address (MIRU_CLIENTE_API_URL) and the bytes of the one request written by
// hand onto the connection. This address keeps its own literal reading (a case-sensitive scheme,
// the authority cut at the first "/", the port after the last ":", user information or a query
// left inside the host or the path as written); only its port digits follow the rule of every
// address (comum/endereco.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "comum/resultado.h"

namespace miru::auth {

struct EnderecoBackend {
    bool comTls = true;
    std::string servidor;  // never empty; also the Host header and the TLS server name
    std::uint16_t porta = 443;
    std::string caminho;   // from the first "/" after the scheme to the end; may be empty

    bool operator==(const EnderecoBackend&) const = default;
};

// Parses the address text; the error texts name MIRU_CLIENTE_API_URL also for the default.
Resultado<EnderecoBackend> analisar_endereco(std::string_view texto);

// Where to connect and what the TLS layer checks: `servidor`, but an IPv6 literal without its
// brackets ("[::1]" is the Host header's form; no resolver or certificate check takes it).
std::string servidor_para_conectar(const EnderecoBackend& endereco);

// `caminho` without its trailing slashes, then the endpoint path ("/v1/auth/login").
std::string alvo_da_requisicao(const EnderecoBackend& endereco, std::string_view endpoint);

// The whole POST: six header lines ended by CR LF (the last one empty), then the body.
std::string montar_requisicao(const EnderecoBackend& endereco, std::string_view endpoint,
                              std::string_view corpo_json);

}  // namespace miru::auth
