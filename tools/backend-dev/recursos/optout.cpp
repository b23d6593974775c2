// /v1/optout: the company's blacklist. List (newest first), check one number, add numbers typed
// or read from a file, and take one off with a justification that goes to the audit log.
#include <algorithm>

#include "backend-dev/erros.h"
#include "backend-dev/recursos/comum.h"
#include "backend-dev/recursos/recursos.h"
#include "backend-dev/segredos.h"
#include "canal/instante.h"
#include "comum/log.h"

namespace miru::simulador {

namespace {

// Used when the request gives no limite; whatever it does give is cut to kLimiteMaximo in listar.
constexpr unsigned long long kLimitePadrao = 200;
constexpr unsigned long long kLimiteMaximo = 1000;
constexpr std::size_t kNumerosPorPedido = 5000;
constexpr std::size_t kJustificativaMaxima = 500;
// The only values adicionar accepts for motivo; a new reason has to be added here before a request
// may use it.
const std::vector<std::string> kMotivos = {"palavra_chave", "manual", "importacao", "titular"};

// detalhe is optional in the entry, but its key is always sent, as null when empty, so the page
// can count on the same five fields.
json como_json(const EntradaOptout& entrada) {
    return {{"id", entrada.id},
            {"numeroE164", entrada.numero_e164},
            {"motivo", entrada.motivo},
            {"detalhe", entrada.detalhe ? json(*entrada.detalhe) : json(nullptr)},
            {"registradoEm", entrada.registrado_em}};
}

// Both the company and the number must match, so two companies can hold the same number
// separately. The comparison is exact text, which is why callers pass the result of telefone_e164
// and never the digits as typed.
bool na_lista(const Estado& estado, const std::string& cliente, const std::string& e164) {
    return std::any_of(estado.dados.optout.begin(), estado.dados.optout.end(),
                       [&](const EntradaOptout& e) { return e.cliente_id == cliente && e.numero_e164 == e164; });
}

Resposta listar(Estado& estado, const Acesso& acesso, Pedido& pedido) {
    // No limite gives 200, limite 5000 gives 1000, and limite 0 gives an empty list because the
    // loop stops before its first entry.
    const auto limite = std::min(numero_da_consulta(pedido, "limite").value_or(kLimitePadrao), kLimiteMaximo);
    json itens = json::array();
    // Entries are already stored newest first, as adicionar puts each one at the front, so no sort
    // is needed. The limit counts only the asker's own entries, because rows of other companies
    // never reach itens.
    for (const auto& entrada : estado.dados.optout) {
        if (itens.size() >= limite) break;
        if (entrada.cliente_id == acesso.cliente_id) itens.push_back(como_json(entrada));
    }
    return Resposta::com_json(200, {{"itens", itens}});
}

Resposta verificar(Estado& estado, const Acesso& acesso, Pedido& pedido) {
    auto corpo = pedido.objeto();
    // Indexing a missing key on this mutable object yields null, so an absent numero and one of
    // the wrong type get the same answer.
    if (!corpo || !(*corpo)["numero"].is_string()) return requisicao_invalida("/numero", "informe o número");
    const auto digitado = (*corpo)["numero"].get<std::string>();
    // Text without a single digit, such as "abc", is reported as a missing number; only text that
    // has digits goes on to be judged by telefone_e164.
    if (digitado.find_first_of("0123456789") == std::string::npos)
        return problema(400, "NUMERO_VAZIO", "Faltou o número de telefone");
    const auto e164 = telefone_e164(digitado);
    if (!e164) return problema(400, "NUMERO_COMPRIMENTO_INVALIDO", "Número com dígitos a mais ou a menos");
    return Resposta::com_json(200, {{"emOptout", na_lista(estado, acesso.cliente_id, *e164)}});
}

// Checks of the request as a whole come first and refuse it with nothing stored. After that each
// number stands alone: a bad one is reported back and the rest are still added.
Resposta adicionar(Estado& estado, const Acesso& acesso, Pedido& pedido) {
    auto corpo = pedido.objeto();
    if (!corpo || !(*corpo)["numeros"].is_array()) return requisicao_invalida("/numeros", "envie uma lista de números");
    const auto& numeros = (*corpo)["numeros"];
    // A list of 5001 is refused entirely rather than cut to the first 5000.
    if (numeros.size() > kNumerosPorPedido)
        return requisicao_invalida("/numeros", "no máximo " + std::to_string(kNumerosPorPedido) + " números por vez");
    const auto motivo = texto_ou(*corpo, "motivo", "manual");
    if (std::find(kMotivos.begin(), kMotivos.end(), motivo) == kMotivos.end())
        return requisicao_invalida("/motivo", "motivo desconhecido");

    int registrados = 0;
    int ja_existiam = 0;
    json invalidos = json::array();
    // Taken once before the loop, so every number of one request carries the same instant.
    const auto agora = canal::formatar_instante(estado.agora());
    for (const auto& numero : numeros) {
        const auto e164 = numero.is_string() ? telefone_e164(numero.get<std::string>()) : std::nullopt;
        if (!e164) {
            // The value goes back exactly as it was sent, even when it is not a string, so the
            // sender can find it in their own list.
            invalidos.push_back(numero);
            continue;
        }
        // The list is searched again for each number, including those just added. The same new
        // number sent twice therefore gives registrados 1 and jaExistiam 1.
        if (na_lista(estado, acesso.cliente_id, *e164)) {
            ++ja_existiam;
            continue;
        }
        // Inserting at the front keeps the newest-first order that listar relies on. Within one
        // request the last number sent ends up first.
        estado.dados.optout.insert(estado.dados.optout.begin(),
                                   {"opt-" + novo_uuid(), acesso.cliente_id, *e164, motivo, std::nullopt, agora, 0});
        ++registrados;
    }
    return Resposta::com_json(200, {{"registrados", registrados}, {"jaExistiam", ja_existiam}, {"invalidos", invalidos}});
}

Resposta remover(Estado& estado, const Acesso& acesso, Pedido& pedido) {
    std::string justificativa;
    // The body is optional: with none, the justification stays empty and the removal goes on. A
    // body that is present must still be a JSON object.
    if (!pedido.corpo.empty()) {
        auto corpo = pedido.objeto();
        if (!corpo) return requisicao_invalida("", "o corpo deve ser um objeto JSON");
        justificativa = texto_ou(*corpo, "justificativa", "");
        if (justificativa.size() > kJustificativaMaxima)
            return requisicao_invalida("/justificativa", "no máximo 500 caracteres");
    }
    const auto id = pedido.parametro("id").value_or("");
    auto& lista = estado.dados.optout;
    // An id that belongs to another company is treated as not found, so the answer does not reveal
    // that it exists.
    auto it = std::find_if(lista.begin(), lista.end(),
                           [&](const EntradaOptout& e) { return e.id == id && e.cliente_id == acesso.cliente_id; });
    if (it == lista.end()) return nao_encontrado();
    // The log line must come before the erase, which invalidates the iterator that the number is
    // read through.
    registrar("[backend-dev][auditoria] " + acesso.usuario->email + " tirou " + it->numero_e164 + " da blacklist" +
              (justificativa.empty() ? "" : ": " + justificativa));
    lista.erase(it);
    return Resposta::vazia(204);
}

}  // namespace

// The flag is false for the handlers that only read the list and true for those that change it.
// verificar is a POST because it takes a body, yet it changes nothing and needs only the reading
// permission.
void rotas_de_optout(TabelaDeRotas& rotas, Backend& b) {
    rotas.adicionar("GET", "/v1/optout", com_acesso(b, "optout:ler", false, listar));
    rotas.adicionar("POST", "/v1/optout", com_acesso(b, "optout:escrever", true, adicionar));
    rotas.adicionar("POST", "/v1/optout/verificar", com_acesso(b, "optout:ler", false, verificar));
    rotas.adicionar("DELETE", "/v1/optout/{id}", com_acesso(b, "optout:remover", true, remover));
}

}  // namespace miru::simulador
