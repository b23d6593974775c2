// /v1/equipes: the company's sales teams (list, create, rename, archive) and the moves of one
// person from team to team, numbers included (/v1/equipes/movimento/{id}).
#include <algorithm>
#include <cctype>

#include "backend-dev/erros.h"
#include "backend-dev/recursos/comum.h"
#include "backend-dev/recursos/recursos.h"
#include "backend-dev/segredos.h"
#include "canal/instante.h"

namespace miru::simulador {

namespace {

// Counted in characters by nome_valido, whose refusal text spells the number out and has to change
// with it.
constexpr std::size_t kNomeMaximo = 60;

// Text of blanks alone gives an empty string, and that early return keeps npos out of the
// arithmetic. For "  Sul " the first letter is at 2 and the last at 4, so 4 - 2 + 1 = 3 characters
// are kept.
std::string aparado(const std::string& texto) {
    const auto inicio = texto.find_first_not_of(" \t\r\n");
    if (inicio == std::string::npos) return {};
    return texto.substr(inicio, texto.find_last_not_of(" \t\r\n") - inicio + 1);
}

// Works byte by byte. The unsigned char parameter matters: tolower is undefined for negative
// values, which the bytes of accented UTF-8 letters would be where char is signed.
std::string minusculas(std::string texto) {
    std::transform(texto.begin(), texto.end(), texto.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return texto;
}

// The two counts are taken from the people and numbers at the moment of the call, not stored with
// the team, so call this after a change to have it show in the answer.
json como_json(const Estado& estado, const Equipe& equipe) {
    const auto pessoas = std::count_if(estado.dados.usuarios.begin(), estado.dados.usuarios.end(),
                                       [&](const Usuario& u) { return u.equipe_id == equipe.id; });
    const auto numeros = std::count_if(estado.dados.numeros.begin(), estado.dados.numeros.end(),
                                       [&](const NumeroWhatsapp& n) { return n.equipe_id == equipe.id; });
    return {{"id", equipe.id}, {"nome", equipe.nome}, {"pessoas", pessoas}, {"numeros", numeros},
            {"arquivadaEm", equipe.arquivada_em ? json(*equipe.arquivada_em) : json(nullptr)}};
}

// A name from the body, trimmed; or the answer refusing it. Archived teams keep their names.
std::variant<std::string, Resposta> nome_valido(const Estado& estado, const Pedido& pedido, const std::string& cliente,
                                                const std::string& salvo_a_propria) {
    auto corpo = pedido.objeto();
    // A body that is no object, a missing or non-text name and a name of blanks all end up empty
    // here and share one refusal.
    const auto nome = corpo ? aparado(texto_ou(*corpo, "nome", "")) : std::string{};
    if (nome.empty()) return requisicao_invalida("/nome", "dê um nome à equipe");
    // Characters, not bytes: every UTF-8 byte but the continuation ones starts one.
    const auto caracteres = std::count_if(nome.begin(), nome.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; });
    if (caracteres > static_cast<long>(kNomeMaximo)) return requisicao_invalida("/nome", "no máximo 60 caracteres");
    // Names are compared without regard to case and within one company only. The team being
    // renamed is left out, so "vendas" can become "Vendas".
    for (const auto& outra : estado.dados.equipes)
        if (outra.cliente_id == cliente && outra.id != salvo_a_propria && minusculas(outra.nome) == minusculas(nome))
            return problema(409, "EQUIPE_REPETIDA", "Já existe uma equipe com este nome");
    return nome;
}

// A team of another company gives nullptr just like an unknown id, so callers answer both alike
// and don't reveal that it exists.
Equipe* equipe_da_empresa(Estado& estado, const std::string& id, const std::string& cliente) {
    auto* equipe = estado.dados.equipe(id);
    return equipe && equipe->cliente_id == cliente ? equipe : nullptr;
}

Resposta listar(Estado& estado, const Acesso& acesso, Pedido&) {
    json itens = json::array();
    // Archived teams are listed too; `arquivadaEm` tells them apart.
    for (const auto& equipe : estado.dados.equipes)
        if (equipe.cliente_id == acesso.cliente_id) itens.push_back(como_json(estado, equipe));
    return Resposta::com_json(200, {{"itens", itens}});
}

Resposta criar(Estado& estado, const Acesso& acesso, Pedido& pedido) {
    auto nome = nome_valido(estado, pedido, acesso.cliente_id, "");
    if (auto* erro = std::get_if<Resposta>(&nome)) return *erro;
    estado.dados.equipes.push_back({"eq-" + novo_uuid(), acesso.cliente_id, std::get<std::string>(nome), std::nullopt});
    // Built from back() because push_back may move the whole vector, leaving older pointers to
    // teams dangling.
    return Resposta::com_json(201, como_json(estado, estado.dados.equipes.back()));
}

Resposta renomear(Estado& estado, const Acesso& acesso, Pedido& pedido) {
    auto* equipe = equipe_da_empresa(estado, pedido.parametro("id").value_or(""), acesso.cliente_id);
    if (!equipe) return nao_encontrado();
    // The team is looked up first, so an unknown id gets 404 whatever the name. Archived teams can
    // be renamed as well.
    auto nome = nome_valido(estado, pedido, acesso.cliente_id, equipe->id);
    if (auto* erro = std::get_if<Resposta>(&nome)) return *erro;
    equipe->nome = std::get<std::string>(nome);
    return Resposta::com_json(200, como_json(estado, *equipe));
}

// Archiving keeps the team (and its name) and gives its numbers back to the company.
Resposta arquivar(Estado& estado, const Acesso& acesso, Pedido& pedido) {
    auto* equipe = equipe_da_empresa(estado, pedido.parametro("id").value_or(""), acesso.cliente_id);
    if (!equipe) return nao_encontrado();
    // Checked before anything is written, so a refused request leaves the team and its numbers as
    // they were.
    const auto com_gente = std::any_of(estado.dados.usuarios.begin(), estado.dados.usuarios.end(),
                                       [&](const Usuario& u) { return u.equipe_id == equipe->id; });
    if (com_gente) return problema(409, "EQUIPE_COM_GENTE", "A equipe ainda tem pessoas");
    // Archiving again keeps the first date and still answers 204.
    if (!equipe->arquivada_em) equipe->arquivada_em = canal::formatar_instante(estado.agora());
    for (auto& numero : estado.dados.numeros)
        if (numero.equipe_id == equipe->id) numero.equipe_id.reset();
    return Resposta::vazia(204);
}

// A person may belong to several companies, so membership is looked up in their list. Somebody
// outside this company looks the same as somebody unknown.
Usuario* pessoa_da_empresa(Estado& estado, const std::string& id, const std::string& cliente) {
    auto* pessoa = estado.dados.usuario_por_id(id);
    if (!pessoa) return nullptr;
    return std::find(pessoa->empresas.begin(), pessoa->empresas.end(), cliente) != pessoa->empresas.end() ? pessoa : nullptr;
}

Resposta previa_do_movimento(Estado& estado, const Acesso& acesso, Pedido& pedido) {
    const auto* pessoa = pessoa_da_empresa(estado, pedido.parametro("id").value_or(""), acesso.cliente_id);
    if (!pessoa) return nao_encontrado();
    json numeros = json::array();
    // The same condition as in `mover`, so the preview lists exactly the numbers that would go
    // along; change both together.
    for (const auto& numero : estado.dados.numeros)
        if (numero.responsavel_id == pessoa->id && numero.cliente_id == acesso.cliente_id)
            numeros.push_back({{"id", numero.id}, {"rotulo", numero.rotulo}});
    return Resposta::com_json(200, {{"numeros", numeros}});
}

// The person changes team, and the numbers they answer for go along with their conversations.
Resposta mover(Estado& estado, const Acesso& acesso, Pedido& pedido) {
    auto* pessoa = pessoa_da_empresa(estado, pedido.parametro("id").value_or(""), acesso.cliente_id);
    if (!pessoa) return nao_encontrado();
    auto corpo = pedido.objeto();
    // null is a real choice (no team), so a missing member is refused instead of being read as
    // null. contains() comes first so that [] does not add the member.
    if (!corpo || !corpo->contains("equipeId") || !((*corpo)["equipeId"].is_null() || (*corpo)["equipeId"].is_string()))
        return requisicao_invalida("/equipeId", "o id de uma equipe, ou null para nenhuma");
    std::optional<std::string> destino;
    if ((*corpo)["equipeId"].is_string()) {
        const auto* equipe = equipe_da_empresa(estado, (*corpo)["equipeId"].get<std::string>(), acesso.cliente_id);
        if (!equipe) return requisicao_invalida("/equipeId", "equipe desconhecida");
        // Nobody can move into an archived team, but naming the team the person is already in
        // passes.
        if (equipe->arquivada_em && pessoa->equipe_id != equipe->id)
            return requisicao_invalida("/equipeId", "a equipe está arquivada");
        destino = equipe->id;
    }
    // The first write, after every refusal is behind. With no destination the person's numbers
    // lose their team too. Numbers they answer for in another company stay where they are.
    pessoa->equipe_id = destino;
    for (auto& numero : estado.dados.numeros)
        if (numero.responsavel_id == pessoa->id && numero.cliente_id == acesso.cliente_id) numero.equipe_id = destino;
    return Resposta::vazia(204);
}

}  // namespace

// The third argument marks the routes that change something. The preview needs the same permission
// as the move but is no change, so a "view as" token can look at it and not carry it out.
void rotas_de_equipes(TabelaDeRotas& rotas, Backend& b) {
    rotas.adicionar("GET", "/v1/equipes", com_acesso(b, "equipes:ler", false, listar));
    rotas.adicionar("POST", "/v1/equipes", com_acesso(b, "equipes:escrever", true, criar));
    rotas.adicionar("PATCH", "/v1/equipes/{id}", com_acesso(b, "equipes:escrever", true, renomear));
    rotas.adicionar("DELETE", "/v1/equipes/{id}", com_acesso(b, "equipes:escrever", true, arquivar));
    rotas.adicionar("GET", "/v1/equipes/movimento/{id}", com_acesso(b, "equipes:mover", false, previa_do_movimento));
    rotas.adicionar("PUT", "/v1/equipes/movimento/{id}", com_acesso(b, "equipes:mover", true, mover));
}

}  // namespace miru::simulador
