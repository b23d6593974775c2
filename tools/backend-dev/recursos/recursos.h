#pragma once
// Each file of this folder registers the routes of one resource. A new endpoint is one line in
// its resource's function (and a handler beside it); a new resource is one file and one line in
// Backend's constructor.
#include "backend-dev/backend.h"
#include "backend-dev/rotas.h"

namespace miru::simulador {

void rotas_de_autenticacao(TabelaDeRotas& rotas, Backend& backend);  // /v1/auth/...
void rotas_do_usuario(TabelaDeRotas& rotas, Backend& backend);       // /v1/me...
void rotas_de_controle(TabelaDeRotas& rotas, Backend& backend);      // /dev/...
void rotas_do_whatsapp(TabelaDeRotas& rotas, Backend& backend);      // /whatsapp/...

}  // namespace miru::simulador
