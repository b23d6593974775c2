/*
 * Builds the error answers that the handlers and the channel's admission return. The named helpers
 * fix the status, code and title and pass through problema, so their bodies share one shape.
 */
#include "backend-dev/erros.h"

#include "backend-dev/segredos.h"
#include "comum/log.h"

namespace miru::simulador {

Resposta problema(unsigned status, const std::string& codigo, const std::string& titulo, json erros) {
    // Each answer gets a fresh correlation id, even when the same error repeats.
    json corpo = {{"codigo", codigo}, {"title", titulo}, {"status", status},
                  {"correlacaoId", novo_uuid()}};
    if (!erros.is_null()) corpo["erros"] = std::move(erros);
    // The server's own faults are the ones support looks up by correlation id.
    if (status >= 500)
        registrar("[backend-dev] erro " + std::to_string(status) + " " + codigo + " correlacao " +
                  corpo["correlacaoId"].get<std::string>());
    auto resposta = Resposta::com_json(status, corpo);
    // Assigning the whole list drops any header com_json set, so the answer carries just the
    // problem type.
    resposta.cabecalhos = {{"Content-Type", "application/problem+json"}};
    return resposta;
}

Resposta requisicao_invalida(const std::string& campo, const std::string& mensagem) {
    // The nested braces make an array with one object in it, so a single bad field still arrives
    // as a list.
    return problema(400, "REQUISICAO_INVALIDA", "Requisição inválida",
                    json::array({{{"campo", campo}, {"mensagem", mensagem}}}));
}

Resposta nao_autenticado() { return problema(401, "NAO_AUTENTICADO", "Sessão ausente ou expirada"); }

Resposta proibido() { return problema(403, "PROIBIDO", "Sem permissão para isso"); }

Resposta nao_encontrado() { return problema(404, "NAO_ENCONTRADO", "Recurso não encontrado"); }

}  // namespace miru::simulador
