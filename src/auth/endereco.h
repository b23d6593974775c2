#pragma once
// The backend base address (MIRU_CLIENTE_API_URL) and the bytes of the one request written by
// hand onto the connection. No URL library: only scheme, authority and path are recognised.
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

// `caminho` without its trailing slashes, then the endpoint path ("/v1/auth/login").
std::string alvo_da_requisicao(const EnderecoBackend& endereco, std::string_view endpoint);

// The whole POST: six header lines ended by CR LF (the last one empty), then the body.
std::string montar_requisicao(const EnderecoBackend& endereco, std::string_view endpoint,
                              std::string_view corpo_json);

// A decimal number from 0 to 65535 (an optional "+" before the digits is accepted, a sign alone
// is not); shared by the port and the status code.
bool ler_u16(std::string_view texto, std::uint16_t& valor);

}  // namespace miru::auth
