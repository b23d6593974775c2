#pragma once
// The one JSON POST to the backend, written by hand onto a TCP or TLS stream (the login), its
// answer read by an HTTP parser.
#include <chrono>
#include <string>

#include "auth/resposta.h"
#include "comum/asio.h"

namespace miru::auth {

// A server that accepts and stays silent must not keep a login pending for ever: the whole
// request (resolution, connection, handshake, writing and reading) is bounded by this.
inline constexpr std::chrono::seconds kLimiteDaRequisicao{30};

// POSTs `corpo_json` to the base address plus `endpoint` and reads the answer (LeitorDeResposta:
// framed as the server framed it, at most kTamanhoMaximoDaResposta). Runs on the async runtime
// (never the UI thread); each call owns its connection. The error is the address's, the
// system's or the TLS layer's text, or the reader's.
asio::awaitable<Resultado<RespostaBackend>> postar_json(
    std::string base, std::string endpoint, std::string corpo_json,
    std::chrono::steady_clock::duration limite = kLimiteDaRequisicao);

}  // namespace miru::auth
