// /v1/usuarios: the company's people as the users screen manages them (list with what the asker
// may do to each row, create, change role or status, new password, second-factor reset,
// deletion with its preview) and "view as" (/v1/usuarios/{id}/ver-como, /v1/ver-como).
#include <algorithm>

#include "backend-dev/erros.h"
#include "backend-dev/recursos/comum.h"
#include "backend-dev/recursos/recursos.h"
#include "backend-dev/segredos.h"
#include "comum/log.h"

namespace miru::simulador {

namespace {

// Both limits are inclusive and count characters, not bytes; see senha_recusada.
constexpr std::size_t kSenhaMinima = 12;
constexpr std::size_t kSenhaMaxima = 128;
// Each entry has exactly 12 characters, so the minimum length alone would let it through. The
// match is on the whole password.
const std::vector<std::string> kSenhasComuns = {"123456789012", "senha1234567", "miru12345678", "qwertyuiopas",
                                                "abcdefghijkl", "000000000000"};

// Ranks exist only to be compared, so the numbers matter by their order. An unknown role gets 0
// and falls below all the known ones.
int nivel(const std::string& papel) {
    if (papel == "leitura") return 5;
    if (papel == "operador") return 10;
    if (papel == "supervisor") return 20;
    if (papel == "admin") return 30;
    if (papel == "dev") return 35;
    return 0;
}

// Here "dev" counts as an administrator, while administradores_ativos counts only "admin". Keep
// the two apart when changing either.
bool administra(const Usuario& u) { return u.papel == "admin" || u.papel == "dev"; }

// The roles the asker may give: an administrator up to administrator; a supervisor the roles
// below theirs. "dev" is only ever given by the maker.
std::vector<std::string> papeis_atribuiveis(const Acesso& acesso) {
    if (administra(*acesso.usuario)) return {"leitura", "operador", "supervisor", "admin"};
    if (acesso.pode("usuarios:criar")) return {"leitura", "operador"};
    return {};
}

bool contem(const std::vector<std::string>& lista, const std::string& valor) {
    return std::find(lista.begin(), lista.end(), valor) != lista.end();
}

// A person can belong to several companies, so this looks for the company in their list.
bool da_empresa(const Usuario& u, const std::string& cliente) { return contem(u.empresas, cliente); }

// People the asker may see: the whole company, or their own team.
bool enxerga(const Acesso& acesso, const Usuario& u) {
    return da_empresa(u, acesso.cliente_id) && acesso.ve_a_equipe(u.equipe_id);
}

// Looks only at the asker's permission and the target's role. Whether the asker may see that
// person is settled earlier, by alvo or by the filter in listar.
bool pode_alterar(const Acesso& acesso, const Usuario& u) { return acesso.pode("usuarios:escrever") && u.papel != "dev"; }

// Nobody deletes themselves or a "dev". With usuarios:escrever anyone else may be deleted; with
// only usuarios:criar the target must share the asker's team and rank below supervisor, so a
// supervisor cannot delete another supervisor.
bool pode_excluir(const Acesso& acesso, const Usuario& u) {
    if (u.id == acesso.usuario->id || u.papel == "dev") return false;
    // The test that the asker has a team is needed because two empty optionals compare equal:
    // without it, an asker with no team could delete everyone else who has none.
    if (acesso.pode("usuarios:escrever")) return true;
    // A supervisor takes out sellers and readers of their own team.
    return acesso.pode("usuarios:criar") && acesso.usuario->equipe_id && u.equipe_id == acesso.usuario->equipe_id &&
           nivel(u.papel) < nivel("supervisor");
}

// Tells the list whether to offer the action. ver_como tests the same conditions again one by one,
// so that each refusal has its own error; a change here belongs there too.
bool pode_ver_como(const Acesso& acesso, const Usuario& u) {
    return administra(*acesso.usuario) && u.id != acesso.usuario->id && u.status == "ativo" && nivel(u.papel) < nivel("admin");
}

// Blocked administrators are not counted. The person about to be changed or deleted still is, so
// callers compare with <= 1: a count of 1 means that nobody else would remain.
int administradores_ativos(const Estado& estado, const std::string& cliente) {
    return static_cast<int>(std::count_if(estado.dados.usuarios.begin(), estado.dados.usuarios.end(), [&](const Usuario& u) {
        return u.papel == "admin" && u.status == "ativo" && da_empresa(u, cliente);
    }));
}

// The three "pode" fields depend on who is asking, so the same person can look different to two
// askers. They only inform the screen; the handlers decide again for themselves.
json como_json(const Acesso& acesso, const Usuario& u) {
    return {{"id", u.id},
            {"nome", u.nome},
            {"email", u.email},
            {"papel", u.papel},
            {"status", u.status},
            {"equipeId", u.equipe_id ? json(*u.equipe_id) : json(nullptr)},
            {"totpAtivo", u.segredo_totp.has_value()},
            {"ultimoLoginEm", u.ultimo_login_em ? json(*u.ultimo_login_em) : json(nullptr)},
            {"podeAlterar", pode_alterar(acesso, u)},
            {"podeExcluir", pode_excluir(acesso, u)},
            {"podeVerComo", pode_ver_como(acesso, u)}};
}

// Gives the error to send, or nullopt when the password is acceptable. criar and nova_senha share
// it and pass the name of their own field for the error.
std::optional<Resposta> senha_recusada(const std::string& senha, const std::string& campo) {
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx), which gives the number of code
    // points. Twelve "é" take 24 bytes but count as 12, and so meet the minimum.
    const auto caracteres = std::count_if(senha.begin(), senha.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; });
    if (caracteres < static_cast<long>(kSenhaMinima))
        return problema(400, "SENHA_CURTA", "Senha muito curta", json::array({{{"campo", campo}, {"mensagem", "pelo menos 12 caracteres"}}}));
    if (caracteres > static_cast<long>(kSenhaMaxima)) return problema(400, "SENHA_LONGA", "Senha longa demais");
    if (contem(kSenhasComuns, senha)) return problema(400, "SENHA_COMUM", "Senha fácil de adivinhar");
    return std::nullopt;
}

// The row a request names, when the asker may see it.
Usuario* alvo(Estado& estado, const Acesso& acesso, const Pedido& pedido) {
    // A person outside the asker's view gives null just like an unknown id, so callers answer both
    // with not found. The pointer refers to the stored row, and alterar and the others write
    // through it.
    auto* u = estado.dados.usuario_por_id(pedido.parametro("id").value_or(""));
    return u && enxerga(acesso, *u) ? u : nullptr;
}

Resposta listar(Estado& estado, const Acesso& acesso, Pedido&) {
    json itens = json::array();
    for (const auto& u : estado.dados.usuarios)
        if (enxerga(acesso, u)) itens.push_back(como_json(acesso, u));
    // The roles the asker may give travel with the list, from the same function that criar and
    // alterar check against.
    return Resposta::com_json(200, {{"itens", itens}, {"papeisAtribuiveis", papeis_atribuiveis(acesso)}});
}

// Every check runs before the new row is built, so a refused request leaves nothing behind.
Resposta criar(Estado& estado, const Acesso& acesso, Pedido& pedido) {
    auto corpo = pedido.objeto();
    if (!corpo) return requisicao_invalida("", "o corpo deve ser um objeto JSON");
    const auto nome = texto_ou(*corpo, "nome", "");
    const auto email = texto_ou(*corpo, "email", "");
    const auto papel = texto_ou(*corpo, "papel", "");
    const auto senha = texto_ou(*corpo, "senhaInicial", "");
    // A name made only of spaces and tabs counts as missing.
    if (nome.find_first_not_of(" \t") == std::string::npos || nome.size() > 800) return requisicao_invalida("/nome", "informe o nome");
    if (email.find('@') == std::string::npos || email.size() > 254) return requisicao_invalida("/email", "informe um e-mail");
    // This also catches a missing papel, since the empty string is in no list of roles, and "dev",
    // which no asker is offered.
    if (!contem(papeis_atribuiveis(acesso), papel))
        return problema(403, "SEM_PERMISSAO_PARA_CRIAR", "Você não pode criar alguém com esse cargo");
    if (auto recusa = senha_recusada(senha, "/senhaInicial")) return *recusa;
    if (estado.dados.usuario_por_email(email)) return problema(409, "EMAIL_EM_USO", "E-mail já cadastrado");

    Usuario novo;
    novo.id = "usr-" + novo_uuid();
    novo.nome = nome;
    novo.email = email;
    novo.papel = papel;
    novo.status = "ativo";
    // The row keeps only the result of resumir_senha, not the password itself.
    novo.resumo_da_senha = resumir_senha(senha);
    novo.empresas = {acesso.cliente_id};
    // Who cannot move people between teams creates them in their own.
    if (!acesso.pode("usuarios:escrever")) novo.equipe_id = acesso.usuario->equipe_id;
    estado.dados.usuarios.push_back(std::move(novo));
    return Resposta::com_json(201, como_json(acesso, estado.dados.usuarios.back()));
}

// Changes role, status or both. A field left out takes its current value, so the later checks can
// treat it as unchanged, and all of them pass before the first write.
Resposta alterar(Estado& estado, const Acesso& acesso, Pedido& pedido) {
    auto* u = alvo(estado, acesso, pedido);
    if (!u) return nao_encontrado();
    auto corpo = pedido.objeto();
    if (!corpo || (!corpo->contains("papel") && !corpo->contains("status")))
        return requisicao_invalida("", "envie papel ou status");
    // Compared by id before anything else in the body is judged, so nobody can raise, lower or
    // block themselves.
    if (u->id == acesso.usuario->id)
        return problema(409, "AUTO_ALTERACAO", "Você não pode alterar o próprio papel ou status");
    if (u->papel == "dev") return problema(403, "CARGO_SO_PELA_PLATAFORMA", "Este cargo só é alterado pela plataforma");
    const auto papel = texto_ou(*corpo, "papel", u->papel);
    const auto status = texto_ou(*corpo, "status", u->status);
    // The role is checked only when it really changes. The screen can send back the current role
    // with a new status even if the asker could not have given that role.
    if (papel != u->papel && !contem(papeis_atribuiveis(acesso), papel))
        return requisicao_invalida("/papel", "cargo que você não pode dar");
    // Likewise, a status equal to the stored one is accepted whatever it is; only a new one must
    // be one of these two.
    if (status != u->status && status != "ativo" && status != "bloqueado")
        return requisicao_invalida("/status", "use ativo ou bloqueado");
    // True when an active admin becomes, say, "operador" or "bloqueado". Demoting an admin who is
    // already blocked does not count, since they were not among the active ones.
    const bool deixa_de_administrar = u->papel == "admin" && u->status == "ativo" && (papel != "admin" || status != "ativo");
    if (deixa_de_administrar && administradores_ativos(estado, acesso.cliente_id) <= 1)
        return problema(409, "ULTIMO_ADMIN", "A empresa ficaria sem administrador");
    u->papel = papel;
    if (status != u->status) {
        u->status = status;
        // Sessions end only on the change into "bloqueado"; sending that status again for someone
        // already blocked does nothing more.
        if (status == "bloqueado") encerrar_sessoes(estado, u->id);
    }
    return Resposta::com_json(200, como_json(acesso, *u));
}

// Sets a password chosen by the asker and ends the person's sessions, so logins made with the old
// password do not continue.
Resposta nova_senha(Estado& estado, const Acesso& acesso, Pedido& pedido) {
    auto* u = alvo(estado, acesso, pedido);
    if (!u) return nao_encontrado();
    // The route has already asked for usuarios:escrever, so what this adds is the refusal for a
    // "dev" target.
    if (!pode_alterar(acesso, *u)) return problema(403, "CARGO_SO_PELA_PLATAFORMA", "Este cargo só é alterado pela plataforma");
    auto corpo = pedido.objeto();
    // A missing or unreadable body becomes an empty password, which senha_recusada then refuses as
    // too short.
    const auto senha = corpo ? texto_ou(*corpo, "senhaNova", "") : std::string{};
    if (auto recusa = senha_recusada(senha, "/senhaNova")) return *recusa;
    u->resumo_da_senha = resumir_senha(senha);
    encerrar_sessoes(estado, u->id);
    // The audit line names both people and leaves the password out.
    registrar("[backend-dev][usuarios] senha de " + u->email + " trocada por " + acesso.usuario->email);
    return Resposta::vazia(204);
}

Resposta resetar_totp(Estado& estado, const Acesso& acesso, Pedido& pedido) {
    auto* u = alvo(estado, acesso, pedido);
    if (!u) return nao_encontrado();
    if (!pode_alterar(acesso, *u)) return problema(403, "CARGO_SO_PELA_PLATAFORMA", "Este cargo só é alterado pela plataforma");
    // Tested before anything is cleared, so a person without a second factor keeps their sessions.
    if (!u->segredo_totp) return problema(409, "TOTP_NAO_ATIVO", "A verificação em duas etapas não está ativa");
    u->segredo_totp.reset();
    // Recovery codes and remembered computers go together with the secret. Leaving either would
    // keep something from the old enrolment alive after the reset.
    u->codigos_de_recuperacao.clear();
    estado.computadores_lembrados.remover_se([&](const ComputadorLembrado& c) { return c.usuario_id == u->id; });
    encerrar_sessoes(estado, u->id);
    return Resposta::vazia(204);
}

// Who may receive a leaving person's numbers: the other active sellers and supervisors of their team.
std::vector<const Usuario*> destinos(const Estado& estado, const Usuario& saindo, const std::string& cliente) {
    std::vector<const Usuario*> lista;
    // Without this, people who have no team would match each other, because two empty optionals
    // are equal.
    if (!saindo.equipe_id) return lista;
    // The result points into the user list, so it has to be used before that list is changed;
    // excluir finishes with it before erasing.
    for (const auto& u : estado.dados.usuarios)
        if (u.id != saindo.id && u.status == "ativo" && u.equipe_id == saindo.equipe_id && da_empresa(u, cliente) &&
            (u.papel == "operador" || u.papel == "supervisor"))
            lista.push_back(&u);
    return lista;
}

// Shows what excluir would do without changing anything. Both use pode_excluir and destinos, so a
// person offered here is one that excluir accepts as long as nothing changes in between.
Resposta previa_da_exclusao(Estado& estado, const Acesso& acesso, Pedido& pedido) {
    const auto* u = alvo(estado, acesso, pedido);
    if (!u) return nao_encontrado();
    if (!pode_excluir(acesso, *u)) return problema(403, "SEM_PERMISSAO_PARA_EXCLUIR", "Você não pode excluir esta pessoa");
    json numeros = json::array();
    for (const auto& n : estado.dados.numeros)
        if (n.responsavel_id == u->id && n.cliente_id == acesso.cliente_id) numeros.push_back({{"id", n.id}, {"rotulo", n.rotulo}});
    json receptores = json::array();
    for (const auto* d : destinos(estado, *u, acesso.cliente_id)) receptores.push_back({{"id", d->id}, {"nome", d->nome}});
    return Resposta::com_json(200, {{"numeros", numeros}, {"destinos", receptores}, {"contatosNaCarteira", u->contatos_na_carteira}});
}

// All refusals come before the first change: who is asking, the last administrator, then the
// receiver of the numbers. Only then are numbers passed on, sessions ended and the row erased, in
// that order.
Resposta excluir(Estado& estado, const Acesso& acesso, Pedido& pedido) {
    auto* u = alvo(estado, acesso, pedido);
    if (!u) return nao_encontrado();
    // pode_excluir would refuse this too; testing it first gives the asker the more exact error.
    if (u->id == acesso.usuario->id) return problema(409, "AUTO_EXCLUSAO", "Você não pode excluir a si mesmo");
    if (!pode_excluir(acesso, *u)) return problema(403, "SEM_PERMISSAO_PARA_EXCLUIR", "Você não pode excluir esta pessoa");
    if (u->papel == "admin" && u->status == "ativo" && administradores_ativos(estado, acesso.cliente_id) <= 1)
        return problema(409, "ULTIMO_ADMIN", "A empresa ficaria sem administrador");
    auto corpo = pedido.objeto();
    std::optional<std::string> receptor;
    // The body is optional, and a numerosPara that is missing or not a string leaves no receiver.
    if (corpo && (*corpo)["numerosPara"].is_string()) receptor = (*corpo)["numerosPara"].get<std::string>();
    if (receptor) {
        const auto lista = destinos(estado, *u, acesso.cliente_id);
        // The receiver must be in the same list the preview shows, so an id from another team, or
        // of a blocked person, is refused.
        if (std::none_of(lista.begin(), lista.end(), [&](const Usuario* d) { return d->id == *receptor; }))
            return problema(409, "DESTINO_INVALIDO", "Essa pessoa não pode receber os números");
    }
    // With no receiver this assigns an empty value, and the numbers stay in the company with
    // nobody responsible for them. Numbers of other companies are not touched.
    for (auto& n : estado.dados.numeros)
        if (n.responsavel_id == u->id && n.cliente_id == acesso.cliente_id) n.responsavel_id = receptor;
    encerrar_sessoes(estado, u->id);
    // A copy is needed because u points into the container being erased from, and its row can move
    // or vanish while the predicate runs.
    const auto id = u->id;
    std::erase_if(estado.dados.usuarios, [&](const Usuario& x) { return x.id == id; });
    return Resposta::vazia(204);
}

// A read-only access token of that person for 30 minutes, tied to the asker's login (a logout
// ends it too).
Resposta ver_como(Estado& estado, const Acesso& acesso, Pedido& pedido) {
    // The route asks only for usuarios:ler, so this check is what limits the feature to
    // administrators.
    if (!administra(*acesso.usuario)) return problema(403, "SEM_VER_COMO", "Seu cargo não usa o Ver como");
    const auto* u = alvo(estado, acesso, pedido);
    if (!u) return nao_encontrado();
    // Compares ranks, so it covers "admin" and "dev" alike.
    if (nivel(u->papel) >= nivel("admin"))
        return problema(403, "VER_COMO_SO_ABAIXO_DE_ADMIN", "Só é possível ver como quem está abaixo de administrador");
    if (u->status != "ativo") return problema(409, "USUARIO_INATIVO", "Essa pessoa não está ativa");
    if (u->id == acesso.usuario->id) return proibido();
    // The session comes from the asker and the user id from the target. The asker's id goes in
    // last, so the token still tells who is really looking.
    const auto token = estado.acessos.emitir(
        {acesso.sessao->sessao, u->id, acesso.cliente_id, estado.agora() + prazos::kVerComo, acesso.usuario->id});
    registrar("[backend-dev][usuarios] " + acesso.usuario->email + " ve o painel como " + u->email);
    return Resposta::com_json(200, {{"token", token}});
}

// Drops only the viewing token, so the asker's own login remains. Called with an ordinary token it
// changes nothing and still answers 204.
Resposta sair_do_ver_como(Backend& backend, Pedido& pedido) {
    auto& estado = backend.estado();
    auto guarda = estado.travar();
    auto* sessao = estado.sessao_do_pedido(pedido);
    if (!sessao) return nao_autenticado();
    if (sessao->visto_por) estado.acessos.remover(*pedido.portador());
    return Resposta::vazia(204);
}

}  // namespace

// excluir and ver_como are registered with only usuarios:ler because their real rules depend on
// the target and are checked inside. Supervisors, for one, may delete without having
// usuarios:escrever. sair_do_ver_como does its own locking and session lookup.
void rotas_de_usuarios(TabelaDeRotas& rotas, Backend& b) {
    rotas.adicionar("GET", "/v1/usuarios", com_acesso(b, "usuarios:ler", false, listar));
    rotas.adicionar("POST", "/v1/usuarios", com_acesso(b, "usuarios:criar", true, criar));
    rotas.adicionar("PATCH", "/v1/usuarios/{id}", com_acesso(b, "usuarios:escrever", true, alterar));
    rotas.adicionar("DELETE", "/v1/usuarios/{id}", com_acesso(b, "usuarios:ler", true, excluir));
    rotas.adicionar("POST", "/v1/usuarios/{id}/senha", com_acesso(b, "usuarios:escrever", true, nova_senha));
    rotas.adicionar("POST", "/v1/usuarios/{id}/resetar-totp", com_acesso(b, "usuarios:escrever", true, resetar_totp));
    rotas.adicionar("GET", "/v1/usuarios/{id}/exclusao", com_acesso(b, "usuarios:ler", false, previa_da_exclusao));
    rotas.adicionar("POST", "/v1/usuarios/{id}/ver-como", com_acesso(b, "usuarios:ler", true, ver_como));
    rotas.adicionar("DELETE", "/v1/ver-como", [&b](Pedido& p) { return sair_do_ver_como(b, p); });
}

}  // namespace miru::simulador
