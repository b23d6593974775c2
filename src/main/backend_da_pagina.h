#pragma once
// The page's way to the backend: its same-origin requests under /v1/ are sent on to the backend
// base address (MIRU_CLIENTE_API_URL), method, headers and body intact except what belongs to one
// hop (the connection, the host, the cookies that the host's jar owns).
#include <string>
#include <string_view>

#include "comum/resultado.h"
#include "plataforma/plataforma.h"

namespace miru {

// "/v1/…" (query included) asks the backend; every other path is one of the page's files.
bool eh_pedido_ao_backend(std::string_view caminho);

// The absolute address for `caminho` under the base address `base`; the base is checked with the
// login's rule (same error texts). Paths with "." or ".." segments are refused: they would leave
// /v1/ once the address is normalised.
Resultado<std::string> endereco_no_backend(std::string_view base, std::string_view caminho);

// What goes on: the page's headers without the hop's own and without Cookie (the jar's).
plataforma::PedidoDePagina pedido_ao_backend(const plataforma::PedidoDePagina& pedido);

// What comes back: the backend's answer without the hop's headers and without Set-Cookie (the
// jar keeps those cookies; HttpOnly ones must never reach the page's script). The body is already
// decoded, so its encoding and length headers go too.
plataforma::RespostaDePagina resposta_do_backend(plataforma::RespostaDePagina resposta);

}  // namespace miru
