// /v1/me: the signed-in user as the page reads it, and the saved theme.
#include "backend-dev/erros.h"
#include "backend-dev/recursos/recursos.h"

namespace miru::simulador {

namespace {

// The lock is held until the answer is built, because the session, user and company are pointers
// into the shared state. A session whose user or company can no longer be found is answered like
// no session at all.
Resposta eu(Backend& backend, Pedido& pedido) {
    auto& estado = backend.estado();
    auto guarda = estado.travar();
    auto* sessao = estado.sessao_do_pedido(pedido);
    if (!sessao) return nao_autenticado();
    const auto* usuario = estado.dados.usuario_por_id(sessao->usuario_id);
    const auto* empresa = estado.dados.empresa(sessao->cliente_id);
    if (!usuario || !empresa) return nao_autenticado();

    json dados_do_usuario = {{"id", usuario->id}, {"nome", usuario->nome}, {"email", usuario->email},
                             {"papel", usuario->papel}, {"equipeId", usuario->equipe_id ? json(*usuario->equipe_id) : json(nullptr)},
                             {"totpAtivo", usuario->segredo_totp.has_value()}};
    // tema and menu are left out when they have no value, unlike equipeId, which is sent as null.
    if (usuario->tema) dados_do_usuario["tema"] = *usuario->tema;
    json corpo = {{"usuario", dados_do_usuario},
                  {"cliente", {{"id", empresa->id}, {"nome", empresa->nome}}},
                  {"permissoes", permissoes_do_papel(usuario->papel)}};
    if (empresa->menu) corpo["menu"] = *empresa->menu;
    return Resposta::com_json(200, corpo);
}

Resposta definir_tema(Backend& backend, Pedido& pedido) {
    auto corpo = pedido.objeto();
    // The presence test separates an explicit null, which is accepted, from a missing tema, which
    // is refused. The order matters too: a body that failed to parse is never dereferenced.
    const bool valido = corpo && corpo->contains("tema") &&
                        ((*corpo)["tema"].is_null() || (*corpo)["tema"] == "claro" || (*corpo)["tema"] == "escuro");
    if (!valido) return requisicao_invalida("/tema", "use \"claro\", \"escuro\" ou null");
    const json tema = (*corpo)["tema"];
    auto& estado = backend.estado();
    // The body is checked before locking; from here the lock covers both the session lookup and
    // the write to the user.
    auto guarda = estado.travar();
    auto* sessao = estado.sessao_do_pedido(pedido);
    if (!sessao) return nao_autenticado();
    // Seeing someone else's panel never changes their profile.
    if (sessao->visto_por) return problema(403, "SOMENTE_LEITURA", "Na visão de outra pessoa nada pode ser alterado");
    auto* usuario = estado.dados.usuario_por_id(sessao->usuario_id);
    if (!usuario) return nao_autenticado();
    usuario->tema = tema;
    return Resposta::vazia(204);
}

}  // namespace

// These handlers lock the state and find the session themselves instead of going through
// com_acesso, so no permission is named for them.
void rotas_do_usuario(TabelaDeRotas& rotas, Backend& b) {
    rotas.adicionar("GET", "/v1/me", [&b](Pedido& p) { return eu(b, p); });
    rotas.adicionar("PUT", "/v1/me/tema", [&b](Pedido& p) { return definir_tema(b, p); });
}

}  // namespace miru::simulador
