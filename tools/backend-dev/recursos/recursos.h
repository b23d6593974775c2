#pragma once
// Each file of this folder registers the routes of one resource. A new endpoint is one line in
// its resource's function (and a handler beside it); a new resource is one file and one line in
// Backend's constructor.
#include "backend-dev/backend.h"
#include "backend-dev/rotas.h"

namespace miru::simulador {

void rotas_de_autenticacao(TabelaDeRotas& rotas, Backend& backend);  // /v1/auth/...
void rotas_do_usuario(TabelaDeRotas& rotas, Backend& backend);       // /v1/me...
void rotas_do_inicio(TabelaDeRotas& rotas, Backend& backend);        // home, numbers, metrics, notices, photos
void rotas_de_optout(TabelaDeRotas& rotas, Backend& backend);        // /v1/optout...
void rotas_de_equipes(TabelaDeRotas& rotas, Backend& backend);       // /v1/equipes...
void rotas_de_usuarios(TabelaDeRotas& rotas, Backend& backend);      // /v1/usuarios..., /v1/ver-como
void rotas_de_controle(TabelaDeRotas& rotas, Backend& backend);      // /dev/...
void rotas_do_whatsapp(TabelaDeRotas& rotas, Backend& backend);      // /whatsapp/...
void rotas_de_atualizacoes(TabelaDeRotas& rotas, Backend& backend);  // /atualizacoes/...

// The file inside `raiz` that a request path (the rest after the route's prefix) names, or
// nullopt: bad escapes, "..", NUL bytes or backslashes in any segment, or a symbolic link that
// leads out of the folder. A folder stands for its index.html.
std::optional<std::filesystem::path> arquivo_pedido(const std::filesystem::path& raiz, const std::string& resto);
// Its bytes, with the content type its extension names; the usual 404 when it cannot be read.
Resposta servir_arquivo(const std::filesystem::path& arquivo);

}  // namespace miru::simulador
