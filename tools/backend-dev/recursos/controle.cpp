// /dev: the control endpoint for people and tests. Send a command to an account, read what the
// client sent on the channel, follow a command to its reply, revoke or mint channel tokens, and
// read the demo second factor's current code.
#include <algorithm>

#include "backend-dev/erros.h"
#include "backend-dev/recursos/comum.h"
#include "backend-dev/recursos/recursos.h"
#include "backend-dev/totp.h"
#include "canal/instante.h"
#include "comum/log.h"

namespace miru::simulador {

namespace {

// Upper limit for `esperar`; a longer wait is shortened, not refused, so 120000 waits 60000 ms.
constexpr unsigned long long kEsperaMaximaMs = 60000;

// Writes here take JSON only: a page of another site can post a form or plain text to a local
// port without asking, but not application/json.
Manipulador so_json(Manipulador fazer) {
    // The wrapped handler is moved into the closure, which lives as long as the route that holds
    // it.
    return [fazer = std::move(fazer)](Pedido& pedido) {
        auto tipo = pedido.cabecalho("content-type").value_or("");
        // Media types ignore case. The character goes through unsigned char because std::tolower
        // is undefined for negative values.
        std::transform(tipo.begin(), tipo.end(), tipo.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // A search rather than an equality test, so "application/json; charset=utf-8" passes. A
        // missing header was read as empty text and gets the 415.
        if (tipo.find("application/json") == std::string::npos)
            return problema(415, "FORMATO_INVALIDO", "Envie o corpo como application/json");
        return fazer(pedido);
    };
}

// No deadline means answer at once: that is the result for an absent `esperar`, one that is not a
// plain decimal, and 0. The steady clock matches Reconsulta::ate and does not jump when the system
// time is changed. The limit is applied before the conversion to milliseconds, so a huge number
// cannot overflow the sum.
std::optional<std::chrono::steady_clock::time_point> prazo_de_espera(const Pedido& pedido) {
    auto ms = numero_da_consulta(pedido, "esperar");
    if (!ms || *ms == 0) return std::nullopt;
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min(*ms, kEsperaMaximaMs));
}

Resposta indice(Backend& backend, Pedido&) {
    const auto enderecos = enderecos_na_porta(backend.porta());
    // The JSON library turns a braced list of name and value pairs into an object, while the plain
    // strings under "rotas" become an array.
    return Resposta::com_json(200, {
        {"api", enderecos.api},
        {"canal", enderecos.canal},
        {"whatsapp", enderecos.whatsapp},
        {"rotas",
         {
             "POST /dev/comandos {contaId, metodo, carga?, comandoId?, conexao?}",
             "GET /dev/comandos/{comandoId}?esperar=ms",
             "GET /dev/mensagens?desde=seq&tipo=&contaId=&conexao=&esperar=ms",
             "GET /dev/conexoes",
             "POST /dev/revogar {token} | {email}",
             "POST /dev/tokens-canal {email, rotulo?}",
             "GET /dev/totp?email=",
             "POST /dev/falhas {caminho, metodo?, status?, codigo?}",
             "GET /dev/falhas",
             "DELETE /dev/falhas",
         }},
    });
}

// Checks the whole body before handing the command to the channel, so a refused request sends
// nothing. The id in the answer is the one the channel reports, since the caller may not have
// chosen any.
Resposta enviar_comando(Backend& backend, Pedido& pedido) {
    auto corpo = pedido.objeto();
    if (!corpo) return requisicao_invalida("/", "o corpo precisa ser um objeto JSON");
    CentralDoCanal::PedidoDeComando comando;
    // A missing member and one of the wrong type both become empty text, so the two checks below
    // refuse them alike.
    comando.conta_id = texto_ou(*corpo, "contaId", "");
    comando.metodo = texto_ou(*corpo, "metodo", "");
    if (comando.conta_id.empty()) return requisicao_invalida("/contaId", "informe a conta");
    if (comando.metodo.empty()) return requisicao_invalida("/metodo", "informe o metodo");
    // An absent `carga` stays absent on the wire, and an explicit null stays null: the client
    // treats the two differently.
    if (auto carga = corpo->find("carga"); carga != corpo->end()) comando.carga = *carga;
    if (auto id = corpo->find("comandoId"); id != corpo->end()) {
        if (!id->is_string() || id->get<std::string>().empty())
            return requisicao_invalida("/comandoId", "precisa ser um texto");
        comando.comando_id = id->get<std::string>();
    }
    if (auto conexao = corpo->find("conexao"); conexao != corpo->end()) {
        // Refuses -1, 1.5 and "3"; the parser stores a whole number without a minus sign as
        // unsigned.
        if (!conexao->is_number_unsigned()) return requisicao_invalida("/conexao", "precisa ser o numero da conexao");
        comando.conexao = conexao->get<std::uint64_t>();
    }
    auto enviado = backend.central().enviar_comando(std::move(comando));
    if (!enviado) return problema(409, "SEM_CANAL", "Nenhum cliente conectado ao canal para receber o comando");
    return Resposta::com_json(201, {{"comandoId", enviado->comando_id}, {"conexoes", enviado->conexoes}});
}

// Answers with the command as it stands now, and attaches a retry only when the caller asked to
// wait and there is no result yet. If the deadline passes, this first answer goes out, still
// without a result. An unknown id gets a 404 at once, whatever `esperar` says.
Resposta ver_comando(Backend& backend, Pedido& pedido) {
    // Dereferenced without a check because the route's "{comandoId}" segment fills this parameter.
    const auto id = *pedido.parametro("comandoId");
    auto& central = backend.central();
    auto comando = central.comando(id);
    if (!comando) return nao_encontrado();
    auto resposta = Resposta::com_json(200, para_json(*comando));
    if (auto prazo = prazo_de_espera(pedido); prazo && !comando->resultado) {
        // Runs after this function has returned, so it holds its own copy of the id. The channel
        // is held by reference and must outlive every waiting answer.
        resposta.reconsulta = Reconsulta{*prazo, [&central, id]() -> std::optional<Resposta> {
                                             auto agora = central.comando(id);
                                             if (!agora || !agora->resultado) return std::nullopt;
                                             return Resposta::com_json(200, para_json(*agora));
                                         }};
    }
    return resposta;
}

// Reads the messages that match the filter, waiting for some only when there are none now and
// `esperar` allows it. Numbers that do not parse count as absent: `desde` falls back to 0 and
// `conexao` filters nothing out by itself.
Resposta ler_mensagens(Backend& backend, Pedido& pedido) {
    FiltroDeMensagens filtro;
    filtro.desde = numero_da_consulta(pedido, "desde").value_or(0);
    if (auto it = pedido.consulta.find("tipo"); it != pedido.consulta.end()) filtro.tipo = it->second;
    if (auto it = pedido.consulta.find("contaId"); it != pedido.consulta.end()) filtro.conta_id = it->second;
    filtro.conexao = numero_da_consulta(pedido, "conexao");

    auto& central = backend.central();
    // Used for the first answer and for each retry, so both have the same shape. The filter is
    // captured by copy because retries happen after this function has ended.
    auto montar = [&central, filtro]() {
        auto mensagens = central.mensagens(filtro);
        json itens = json::array();
        for (const auto& m : mensagens) itens.push_back(para_json(m));
        // `ultimo` is the position for the caller's next `desde`. With desde=10 and a last match
        // of seq 14 it is 14; with no match it stays 10, so a polling script does not lose its
        // place. The flag beside the answer tells whether anything matched.
        return std::pair{Resposta::com_json(200, {{"duplicados", central.duplicados()},
                                                  {"itens", itens},
                                                  {"ultimo", mensagens.empty() ? filtro.desde : mensagens.back().seq}}),
                         !mensagens.empty()};
    };
    auto [resposta, alguma] = montar();
    if (auto prazo = prazo_de_espera(pedido); prazo && !alguma) {
        resposta.reconsulta = Reconsulta{*prazo, [montar]() -> std::optional<Resposta> {
                                             auto [outra, chegou] = montar();
                                             // An empty list keeps the request waiting; at the
                                             // deadline the empty answer built first goes out.
                                             if (!chegou) return std::nullopt;
                                             return outra;
                                         }};
    }
    return resposta;
}

Resposta ver_conexoes(Backend& backend, Pedido&) {
    json itens = json::array();
    for (const auto& c : backend.central().conexoes()) itens.push_back(para_json(c));
    return Resposta::com_json(200, {{"itens", itens}});
}

// Revokes one token, or every unrevoked channel token of a person; when both members are given,
// the token decides. The lock is held from the lookup to the last change, so the keys gathered
// first still have their records when the loop dereferences them.
Resposta revogar(Backend& backend, Pedido& pedido) {
    auto corpo = pedido.objeto();
    if (!corpo) return requisicao_invalida("/", "o corpo precisa ser um objeto JSON");
    const auto token = texto_ou(*corpo, "token", "");
    const auto email = texto_ou(*corpo, "email", "");
    if (token.empty() && email.empty()) return requisicao_invalida("/token", "informe o token ou o email");

    auto& estado = backend.estado();
    auto guarda = estado.travar();
    std::vector<std::string> chaves;
    if (!token.empty()) {
        if (!estado.tokens_de_canal.achar(token, estado.agora())) return nao_encontrado();
        // Records are reached by the key derived from the token, not by its text, and the loop
        // below expects keys in both cases.
        chaves.push_back(chave_de_token(token));
    } else {
        const auto* usuario = estado.dados.usuario_por_email(email);
        if (!usuario) return nao_encontrado();
        estado.tokens_de_canal.para_cada([&](const std::string& chave, const TokenDeCanal& registro) {
            // Tokens revoked earlier are left out, so `revogados` counts only new ones. A person
            // with none left gets a 200 with both counts at 0.
            if (registro.usuario_id == usuario->id && !registro.revogado) chaves.push_back(chave);
        });
    }
    std::size_t fechadas = 0;
    for (const auto& chave : chaves) {
        estado.tokens_de_canal.pela_chave(chave)->revogado = true;
        // One token may have several connections or none, so `fechadas` can differ from
        // `revogados`.
        fechadas += backend.central().rejeitar_token(chave, "token revogado");
    }
    registrar("[backend-dev][canal] " + std::to_string(chaves.size()) + " token(s) revogado(s)");
    return Resposta::com_json(200, {{"revogados", chaves.size()}, {"fechadas", fechadas}});
}

// Mints a channel token for a person found by e-mail, without a sign-in. A missing e-mail is
// looked up as empty text and, like an unknown one, answers with invalid request rather than 404.
Resposta emitir_token_de_canal(Backend& backend, Pedido& pedido) {
    auto corpo = pedido.objeto();
    if (!corpo) return requisicao_invalida("/", "o corpo precisa ser um objeto JSON");
    auto& estado = backend.estado();
    auto guarda = estado.travar();
    const auto* usuario = estado.dados.usuario_por_email(texto_ou(*corpo, "email", ""));
    if (!usuario) return requisicao_invalida("/email", "nenhuma pessoa com esse e-mail");
    // The token carries a single company, so there must be no choice to make; the check also
    // guarantees that front() below has an element.
    if (usuario->empresas.size() != 1)
        return requisicao_invalida("/email", "o canal pede uma pessoa de uma empresa so");
    // The values are matched by position, so a change in the order of the record's fields must be
    // followed here.
    const auto token = estado.tokens_de_canal.emitir({usuario->id, usuario->empresas.front(), "",
                                                      texto_ou(*corpo, "rotulo", "controle"), estado.agora(), false,
                                                      std::nullopt});
    return Resposta::com_json(201, {{"tokenCanal", token}});
}

// Gives the same 404 for a missing e-mail, an unknown person and a person without a second factor.
Resposta codigo_totp_atual(Backend& backend, Pedido& pedido) {
    auto email = pedido.consulta.find("email");
    auto& estado = backend.estado();
    auto guarda = estado.travar();
    const auto* usuario = email == pedido.consulta.end() ? nullptr : estado.dados.usuario_por_email(email->second);
    if (!usuario || !usuario->segredo_totp) return nao_encontrado();
    // Read once, so that the code and its expiry belong to the same moment even at the edge of a
    // step.
    const auto agora = estado.agora();
    const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(agora.time_since_epoch()).count();
    // Rounds up to the next multiple of 30 seconds: 95 / 30 is 3, plus 1 is 4, times 30 is 120. At
    // exactly 90 the result is also 120, a full step ahead. The 30 must equal the step codigo_totp
    // uses, or `validoAte` would be wrong.
    const auto fim_do_passo = std::chrono::system_clock::time_point(std::chrono::seconds((segundos / 30 + 1) * 30));
    return Resposta::com_json(200, {{"codigo", codigo_totp(*usuario->segredo_totp, agora)},
                                    {"validoAte", canal::formatar_instante(fim_do_passo)}});
}

json para_json(const FalhaPedida& falha) {
    // Inside the program an empty method stands for any method; callers see it as null.
    return {{"metodo", falha.metodo.empty() ? json(nullptr) : json(falha.metodo)},
            {"caminho", falha.caminho},
            {"status", falha.status},
            {"codigo", falha.codigo}};
}

// From now on, requests of that method (any, without one) and path answer the problem asked
// for; a second failure on the same method and path replaces the first.
Resposta pedir_falha(Backend& backend, Pedido& pedido) {
    auto corpo = pedido.objeto();
    if (!corpo) return requisicao_invalida("/", "o corpo precisa ser um objeto JSON");
    FalhaPedida falha;
    falha.caminho = texto_ou(*corpo, "caminho", "");
    // Only /v1/ paths are accepted, so a failure cannot be asked for /dev itself and DELETE
    // /dev/falhas stays available to undo them. A missing `caminho` is empty text and is refused
    // here too.
    if (!falha.caminho.starts_with("/v1/"))
        return requisicao_invalida("/caminho", "informe um caminho que comece com /v1/");
    if (falha.caminho.find('?') != std::string::npos)
        return requisicao_invalida("/caminho", "o caminho vai sem a consulta");
    falha.metodo = texto_ou(*corpo, "metodo", "");
    // Fetched as raw JSON so that a wrong type, such as "500" in quotes, gets the answer below
    // instead of an exception. The default needs its `u`: a signed 500 would fail
    // is_number_unsigned.
    const auto status = corpo->value("status", json(500u));
    if (!status.is_number_unsigned() || status.get<unsigned>() < 400 || status.get<unsigned>() > 599)
        return requisicao_invalida("/status", "um status de erro, de 400 a 599");
    falha.status = status.get<unsigned>();
    // The default code depends only on the class of status: 503 gives ERRO_INTERNO, while 404 and
    // 422 both give NAO_ENCONTRADO.
    falha.codigo = texto_ou(*corpo, "codigo", falha.status >= 500 ? "ERRO_INTERNO" : "NAO_ENCONTRADO");
    auto& estado = backend.estado();
    // Locked only after every check has passed, so a refused body leaves the list as it was.
    auto guarda = estado.travar();
    // The match is exact on both fields, so a failure for "POST" and one without a method can
    // stand side by side on the same path. Removing before adding leaves at most one entry per
    // pair, with the newest at the end.
    std::erase_if(estado.falhas_pedidas, [&](const FalhaPedida& f) {
        return f.metodo == falha.metodo && f.caminho == falha.caminho;
    });
    estado.falhas_pedidas.push_back(falha);
    registrar("[backend-dev][controle] falha pedida: " + (falha.metodo.empty() ? "*" : falha.metodo) + " " +
              falha.caminho + " " + std::to_string(falha.status) + " " + falha.codigo);
    return Resposta::com_json(201, para_json(falha));
}

Resposta ver_falhas(Backend& backend, Pedido&) {
    auto& estado = backend.estado();
    auto guarda = estado.travar();
    json itens = json::array();
    for (const auto& falha : estado.falhas_pedidas) itens.push_back(para_json(falha));
    return Resposta::com_json(200, {{"itens", itens}});
}

// Drops all the failures at once; there is no way here to undo a single one. An empty list gets
// the same 204.
Resposta limpar_falhas(Backend& backend, Pedido&) {
    auto& estado = backend.estado();
    auto guarda = estado.travar();
    estado.falhas_pedidas.clear();
    registrar("[backend-dev][controle] falhas pedidas desfeitas");
    return Resposta::vazia(204);
}

}  // namespace

// The handlers keep `b` by reference, so the Backend must outlive the route table. Each POST goes
// through so_json because it reads a body; a new route that does so needs the same wrapper. The
// DELETE reads none and is registered bare.
void rotas_de_controle(TabelaDeRotas& rotas, Backend& b) {
    rotas.adicionar("GET", "/dev", [&b](Pedido& p) { return indice(b, p); });
    rotas.adicionar("POST", "/dev/comandos", so_json([&b](Pedido& p) { return enviar_comando(b, p); }));
    rotas.adicionar("GET", "/dev/comandos/{comandoId}", [&b](Pedido& p) { return ver_comando(b, p); });
    rotas.adicionar("GET", "/dev/mensagens", [&b](Pedido& p) { return ler_mensagens(b, p); });
    rotas.adicionar("GET", "/dev/conexoes", [&b](Pedido& p) { return ver_conexoes(b, p); });
    rotas.adicionar("POST", "/dev/revogar", so_json([&b](Pedido& p) { return revogar(b, p); }));
    rotas.adicionar("POST", "/dev/tokens-canal", so_json([&b](Pedido& p) { return emitir_token_de_canal(b, p); }));
    rotas.adicionar("GET", "/dev/totp", [&b](Pedido& p) { return codigo_totp_atual(b, p); });
    rotas.adicionar("POST", "/dev/falhas", so_json([&b](Pedido& p) { return pedir_falha(b, p); }));
    rotas.adicionar("GET", "/dev/falhas", [&b](Pedido& p) { return ver_falhas(b, p); });
    rotas.adicionar("DELETE", "/dev/falhas", [&b](Pedido& p) { return limpar_falhas(b, p); });
}

}  // namespace miru::simulador
