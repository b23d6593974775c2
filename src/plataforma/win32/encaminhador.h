#pragma once
// The page's way to the backend on Windows: WinINet, whose cookie store is the user's own (in the
// user's profile, readable by that user only) and keeps the backend's persistent cookies, the
// HttpOnly ones included, across restarts. The request runs on a thread of its own; `responder`
// is called there.
#include <string>

#include "plataforma/plataforma.h"

namespace miru::plataforma::win32 {

void encaminhar_com_wininet(const std::string& endereco, const PedidoDePagina& pedido,
                            Plataforma::Responder responder);

// Expires every cookie the store holds for `endereco` and each folder above it (a cookie's path
// may be any of them), the HttpOnly ones included.
Resultado<void> apagar_cookies_com_wininet(const std::string& endereco);

}  // namespace miru::plataforma::win32
