/*
 * Finds a request's access session by its bearer token; an expired one is erased during the
 * lookup.
 */
#include "backend-dev/estado.h"

namespace miru::simulador {

SessaoDeAcesso* Estado::sessao_do_pedido(const Pedido& pedido) {
    auto token = pedido.portador();
    if (!token) return nullptr;
    return acessos.achar(*token, agora());
}

}  // namespace miru::simulador
