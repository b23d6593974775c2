// /v1/auth: the two logins (the host's, which gets a channel token, and the page's, which gets an
// access token and a refresh cookie after its "empresa" and "totp" stages), refresh, logout and
// password recovery.
#include <algorithm>
#include <cctype>
#include <variant>

#include "backend-dev/erros.h"
#include "backend-dev/recursos/comum.h"
#include "backend-dev/recursos/recursos.h"
#include "backend-dev/totp.h"
#include "canal/instante.h"
#include "comum/log.h"

namespace miru::simulador {

namespace {

// Holds the renewal token: concluir_login sets it, renovar reads it and may extend it, and sair
// clears it.
constexpr const char* kCookieDeRenovacao = "miru_renovacao";
// Lets a browser skip the "totp" stage; conferir_codigo sets it and proxima_etapa reads it.
constexpr const char* kCookieDoComputador = "miru_lembrar";
// Both cookies only ever travel to /v1/auth (refresh, logout, the login stages).
constexpr const char* kAtributosDosCookies = "; Path=/v1/auth; HttpOnly; SameSite=Strict";

std::string instante_em_segundos(Instante instante) {
    return canal::formatar_instante(std::chrono::floor<std::chrono::seconds>(instante));
}

// An unknown e-mail and a wrong password share this answer, so it does not tell them apart.
Resposta credenciais_invalidas() {
    return problema(401, "CREDENCIAIS_INVALIDAS", "E-mail ou senha inválidos");
}
// Serves both the timed lock after failed attempts and an account whose status is "bloqueado".
Resposta usuario_bloqueado() {
    return problema(423, "USUARIO_BLOQUEADO", "Conta bloqueada");
}
// Also covers a token sent to the wrong stage and a user who was blocked between two stages.
Resposta desafio_invalido() {
    return problema(401, "DESAFIO_INVALIDO", "Etapa de login expirada ou desconhecida");
}

// Gives the form used as the key for counting failures and for finding users: " A@B " becomes
// "a@b".
std::string normalizar_email(std::string email) {
    auto inicio = email.find_first_not_of(" \t");
    auto fim = email.find_last_not_of(" \t");
    // With blanks only, inicio is npos and the result is empty; otherwise fim is sure to be a real
    // position.
    email = inicio == std::string::npos ? "" : email.substr(inicio, fim - inicio + 1);
    std::transform(email.begin(), email.end(), email.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return email;
}

// Without idade the browser drops the cookie when its session ends; an age of 0 deletes it at
// once. A deletion needs the same path as the cookie it replaces, which is why the attributes are
// shared.
std::string cookie(const std::string& nome, const std::string& valor, std::optional<std::chrono::seconds> idade) {
    auto texto = nome + "=" + valor + kAtributosDosCookies;
    if (idade) texto += "; Max-Age=" + std::to_string(idade->count());
    return texto;
}

// E-mail and password against the data, with the lock-out after repeated failures (counted per
// e-mail, known or not, so the answers tell nothing about which e-mails exist).
std::variant<Usuario*, Resposta> conferir_credenciais(Estado& estado, const std::string& email,
                                                      const std::string& senha) {
    const auto agora = estado.agora();
    const auto chave = normalizar_email(email);
    // The entry is created on first sight, even for an e-mail nobody has, and the reference is
    // used until the erase below.
    auto& falhas = estado.falhas_por_email[chave];
    // Tested before the password, so during a lock even the right one is refused, and the attempt
    // is not counted.
    if (falhas.bloqueado_ate && *falhas.bloqueado_ate > agora) return usuario_bloqueado();

    auto* usuario = estado.dados.usuario_por_email(chave);
    if (!usuario || !conferir_senha(usuario->resumo_da_senha, senha)) {
        // The failure that reaches the limit still answers 401, and the next attempt gets 423.
        // With a limit of 3, the third failure starts the lock. The count goes back to zero so
        // that a full set of attempts is open once the lock ends.
        if (++falhas.seguidas >= prazos::kTentativasAteBloquear) {
            falhas.seguidas = 0;
            falhas.bloqueado_ate = agora + prazos::kBloqueioPorTentativas;
            registrar("[backend-dev][auth] " + chave + " bloqueado por tentativas");
        }
        return credenciais_invalidas();
    }
    // A right password forgets earlier failures. falhas refers to the erased entry and must not be
    // used from here on.
    estado.falhas_por_email.erase(chave);
    // Tested after the password, so only someone who knows it learns that the account is blocked.
    if (usuario->status == "bloqueado") return usuario_bloqueado();
    return usuario;
}

// The stage a login still needs after the password (or after the company was chosen).
std::optional<std::string> proxima_etapa(Estado& estado, const Usuario& usuario,
                                         const std::optional<std::string>& cliente, const Pedido& pedido) {
    // The company comes first because the tokens issued at the end are tied to one. seguir_login
    // and login rely on this: any other result means cliente has a value.
    if (!cliente) return "empresa";
    if (!usuario.segredo_totp) return std::nullopt;
    if (auto lembrado = pedido.cookie(kCookieDoComputador)) {
        auto* registro = estado.computadores_lembrados.achar(*lembrado, estado.agora());
        // The remembered token must belong to this user; one left by another person on the same
        // browser does not skip the code.
        if (registro && registro->usuario_id == usuario.id) return std::nullopt;
    }
    return "totp";
}

// The end of a page login: an access token in the answer, a refresh cookie beside it.
Resposta concluir_login(Estado& estado, Usuario& usuario, const std::string& cliente, bool manter) {
    const auto agora = estado.agora();
    // The access token and the renewal token carry the same session id, which lets sair remove
    // both starting from either.
    const auto sessao = novo_uuid();
    const auto acesso = estado.acessos.emitir({sessao, usuario.id, cliente, agora + prazos::kAcesso, std::nullopt});
    // The server keeps an expiry in both cases; only the cookie's lifetime in the browser depends
    // on manter being passed as Max-Age below.
    const auto validade = manter ? std::chrono::duration_cast<std::chrono::seconds>(prazos::kRenovacaoPersistente)
                                 : std::chrono::duration_cast<std::chrono::seconds>(prazos::kRenovacaoDaSessao);
    const auto renovacao = estado.renovacoes.emitir({sessao, usuario.id, cliente, manter, agora + validade});
    usuario.ultimo_login_em = canal::formatar_instante(agora);
    registrar("[backend-dev][auth] " + usuario.email + " entrou pela pagina");
    return Resposta::com_json(200, {{"accessToken", acesso},
                                    {"expiraEm", instante_em_segundos(agora + prazos::kAcesso)}})
        .com_cabecalho("Set-Cookie", cookie(kCookieDeRenovacao, renovacao,
                                            manter ? std::optional(validade) : std::nullopt));
}

// The next stage of a page login, or its end.
Resposta seguir_login(Estado& estado, Usuario& usuario, const std::optional<std::string>& cliente, bool manter,
                      const Pedido& pedido) {
    auto etapa = proxima_etapa(estado, usuario, cliente, pedido);
    // cliente can be read here because a login without a company would have stopped at "empresa".
    if (!etapa) return concluir_login(estado, usuario, *cliente, manter);
    // The challenge carries what the next request needs to go on: the user, the company if already
    // chosen, and the wish to stay connected. The 0 is the count of wrong codes.
    Desafio desafio{usuario.id, *etapa, cliente, manter, 0, estado.agora() + prazos::kDesafio};
    const auto token = estado.desafios.emitir(std::move(desafio));
    json corpo = {{"desafio", *etapa}, {"tokenDesafio", token}};
    if (*etapa == "empresa") {
        // Set before the loop so that a user without companies gets an empty list instead of a
        // missing field.
        corpo["empresas"] = json::array();
        // An id with no matching company in the data is left out of the choices.
        for (const auto& id : usuario.empresas)
            if (const auto* empresa = estado.dados.empresa(id))
                corpo["empresas"].push_back({{"id", empresa->id}, {"nome", empresa->nome}});
    }
    return Resposta::com_json(200, corpo);
}

// Serves both logins. The password check is shared; then the page goes on through seguir_login,
// while the host gets a channel token or the name of the stage that stops it.
Resposta login(Backend& backend, Pedido& pedido) {
    auto corpo = pedido.objeto();
    if (!corpo) return requisicao_invalida("/", "o corpo precisa ser um objeto JSON");
    const auto email = texto_ou(*corpo, "email", "");
    const auto senha = texto_ou(*corpo, "senha", "");
    // A missing manterConectado counts as true, so a page has to send false to get the short
    // session.
    const auto manter = booleano_ou(*corpo, "manterConectado", true);
    const auto dispositivo = corpo->find("dispositivoCanal");
    // The presence of the field alone marks a host, so a null there is refused as malformed and
    // not treated as a page login.
    const bool do_host = dispositivo != corpo->end();
    if (do_host && !dispositivo->is_object())
        return requisicao_invalida("/dispositivoCanal", "precisa ser um objeto com idLocal e rotulo");

    auto& estado = backend.estado();
    // Held until the return, because the user pointer obtained below points to shared data that
    // this function also changes.
    auto guarda = estado.travar();
    auto conferido = conferir_credenciais(estado, email, senha);
    if (auto* recusa = std::get_if<Resposta>(&conferido)) return *recusa;
    auto& usuario = *std::get<Usuario*>(conferido);
    std::optional<std::string> cliente;
    // A single company needs no choice. With none or several, cliente stays empty and the next
    // stage is "empresa".
    if (usuario.empresas.size() == 1) cliente = usuario.empresas.front();

    if (!do_host) return seguir_login(estado, usuario, cliente, manter, pedido);

    // The host cannot answer a challenge: it only learns which one stands in the way.
    if (auto etapa = proxima_etapa(estado, usuario, cliente, pedido)) return Resposta::com_json(200, {{"desafio", *etapa}});
    // cliente has a value here, since proxima_etapa found nothing left to do.
    TokenDeCanal registro{usuario.id, *cliente, texto_ou(*dispositivo, "idLocal", ""),
                          texto_ou(*dispositivo, "rotulo", ""), estado.agora(), false, std::nullopt};
    // Logged before the next line moves registro away, which would leave the label unspecified.
    registrar("[backend-dev][auth] token de canal para " + usuario.email + " (" + registro.rotulo + ")");
    const auto token = estado.tokens_de_canal.emitir(std::move(registro));
    usuario.ultimo_login_em = canal::formatar_instante(estado.agora());
    return Resposta::com_json(200, {{"tokenCanal", token}});
}

Resposta escolher_empresa(Backend& backend, Pedido& pedido) {
    auto corpo = pedido.objeto();
    if (!corpo) return requisicao_invalida("/", "o corpo precisa ser um objeto JSON");
    auto& estado = backend.estado();
    auto guarda = estado.travar();
    const auto token = texto_ou(*corpo, "tokenDesafio", "");
    auto* desafio = estado.desafios.achar(token, estado.agora());
    // The stage is compared too, so a token given for "totp" cannot be used to choose a company.
    if (!desafio || desafio->etapa != "empresa") return desafio_invalido();
    auto* usuario = estado.dados.usuario_por_id(desafio->usuario_id);
    // The user may have been blocked since the password was checked; the challenge is then thrown
    // away.
    if (!usuario || usuario->status == "bloqueado") {
        estado.desafios.remover(token);
        return desafio_invalido();
    }
    const auto cliente = texto_ou(*corpo, "clienteId", "");
    // The choice is checked against the user's own companies. A wrong one leaves the challenge in
    // place, so the page can try again with the same token.
    if (std::find(usuario->empresas.begin(), usuario->empresas.end(), cliente) == usuario->empresas.end())
        return requisicao_invalida("/clienteId", "empresa fora das opcoes deste login");
    // Copied first, because desafio points to the entry that the next line removes.
    const bool manter = desafio->manter_conectado;
    estado.desafios.remover(token);
    // May answer with a new challenge for "totp", under a new token, or end the login.
    return seguir_login(estado, *usuario, cliente, manter, pedido);
}

// A recovery code (one use) in place of the six digits.
bool usar_codigo_de_recuperacao(Usuario& usuario, std::string codigo) {
    // Lets a code be typed in lower case, as long as the stored digests were made from upper-case
    // codes.
    std::transform(codigo.begin(), codigo.end(), codigo.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    auto& codigos = usuario.codigos_de_recuperacao;
    for (auto it = codigos.begin(); it != codigos.end(); ++it) {
        if (conferir_senha(*it, codigo)) {
            // erase invalidates the iterator, so the loop has to end here. The code cannot be used
            // a second time.
            codigos.erase(it);
            return true;
        }
    }
    return false;
}

// Ends a login that stopped at "totp", with either the six digits or a recovery code, and can make
// later logins from this browser skip the stage.
Resposta conferir_codigo(Backend& backend, Pedido& pedido) {
    auto corpo = pedido.objeto();
    if (!corpo) return requisicao_invalida("/", "o corpo precisa ser um objeto JSON");
    auto& estado = backend.estado();
    auto guarda = estado.travar();
    const auto token = texto_ou(*corpo, "tokenDesafio", "");
    auto* desafio = estado.desafios.achar(token, estado.agora());
    // A company is required because the login ends right here and its tokens need one.
    if (!desafio || desafio->etapa != "totp" || !desafio->cliente_id) return desafio_invalido();
    auto* usuario = estado.dados.usuario_por_id(desafio->usuario_id);
    // The secret is tested again because it is read below and the user may have changed since the
    // challenge was issued.
    if (!usuario || usuario->status == "bloqueado" || !usuario->segredo_totp) {
        estado.desafios.remover(token);
        return desafio_invalido();
    }
    auto codigo = texto_ou(*corpo, "codigo", "");
    // For blank text the first search gives npos and everything is erased; the second then gives
    // npos + 1, which is 0, and erases nothing more.
    codigo.erase(0, codigo.find_first_not_of(" \t"));
    codigo.erase(codigo.find_last_not_of(" \t") + 1);
    // The shape decides the check: "123456" is only tried as a timed code, and anything else that
    // is not empty only as a recovery code.
    const bool seis_digitos = codigo.size() == 6 && std::all_of(codigo.begin(), codigo.end(), ::isdigit);
    const bool confere = seis_digitos ? conferir_totp(*usuario->segredo_totp, codigo, estado.agora())
                                      : !codigo.empty() && usar_codigo_de_recuperacao(*usuario, codigo);
    // Wrong codes are counted on the challenge, apart from the failures per e-mail. With a limit
    // of 3, the third still answers CODIGO_INVALIDO, and a fourth finds no challenge and gets
    // DESAFIO_INVALIDO.
    if (!confere) {
        // A challenge stands a few guesses, not a search of the million codes.
        if (++desafio->codigos_errados >= prazos::kTentativasAteBloquear) estado.desafios.remover(token);
        return problema(401, "CODIGO_INVALIDO", "Código inválido");
    }
    // Both values are copied out before the challenge they belong to is removed.
    const auto cliente = *desafio->cliente_id;
    const bool manter = desafio->manter_conectado;
    estado.desafios.remover(token);
    auto resposta = concluir_login(estado, *usuario, cliente, manter);
    if (booleano_ou(*corpo, "lembrarComputador", false)) {
        const auto lembrado = estado.computadores_lembrados.emitir(
            {usuario->id, estado.agora() + prazos::kComputadorLembrado});
        // com_cabecalho appends, so this Set-Cookie goes out beside the one from concluir_login
        // and does not replace it.
        resposta.com_cabecalho("Set-Cookie", cookie(kCookieDoComputador, lembrado,
                                                    std::chrono::duration_cast<std::chrono::seconds>(
                                                        prazos::kComputadorLembrado)));
    }
    return resposta;
}

// Exchanges the renewal cookie for a new access token. The renewal token itself stays the same, so
// tabs that share the cookie can each renew.
Resposta renovar(Backend& backend, Pedido& pedido) {
    // A custom header: another site's page cannot send it without a preflight this server never
    // grants, so the cookie alone cannot mint tokens for it.
    if (pedido.cabecalho("x-quorvel-csrf") != "1")
        return problema(403, "CSRF", "Cabeçalho x-quorvel-csrf ausente");
    auto& estado = backend.estado();
    auto guarda = estado.travar();
    const auto token = pedido.cookie(kCookieDeRenovacao);
    // A missing cookie, an unknown token and a missing user all end as null pointers, handled
    // together below.
    auto* sessao = token ? estado.renovacoes.achar(*token, estado.agora()) : nullptr;
    const auto* usuario = sessao ? estado.dados.usuario_por_id(sessao->usuario_id) : nullptr;
    if (!sessao || !usuario || usuario->status == "bloqueado") {
        // Reached with a session when its user is gone or blocked; the record goes, and the answer
        // deletes the cookie so the browser stops sending it.
        if (sessao) estado.renovacoes.remover(*token);
        return nao_autenticado().com_cabecalho("Set-Cookie", cookie(kCookieDeRenovacao, "", std::chrono::seconds(0)));
    }
    const auto agora = estado.agora();
    // The new token keeps the old session id, so a later logout also ends it.
    const auto acesso = estado.acessos.emitir({sessao->sessao, sessao->usuario_id, sessao->cliente_id,
                                               agora + prazos::kAcesso, std::nullopt});
    auto resposta = Resposta::com_json(200, {{"accessToken", acesso},
                                             {"expiraEm", instante_em_segundos(agora + prazos::kAcesso)}});
    // A kept session slides: every renewal gives the cookie its full life again.
    if (sessao->persistente) {
        // The stored expiry and the cookie's Max-Age have to move together. A session that is not
        // persistent gets neither and ends at the time set at login.
        sessao->expira = agora + prazos::kRenovacaoPersistente;
        resposta.com_cabecalho("Set-Cookie", cookie(kCookieDeRenovacao, *token,
                                                    std::chrono::duration_cast<std::chrono::seconds>(
                                                        prazos::kRenovacaoPersistente)));
    }
    return resposta;
}

// Ends the whole session, found through the access token or the cookie. It answers 204 even when
// there is nothing to end, so repeating it does no harm.
Resposta sair(Backend& backend, Pedido& pedido) {
    auto& estado = backend.estado();
    auto guarda = estado.travar();
    std::optional<std::string> sessao;
    if (auto* acesso = estado.sessao_do_pedido(pedido)) sessao = acesso->sessao;
    if (auto token = pedido.cookie(kCookieDeRenovacao)) {
        // When both tokens are sent, the session of a valid cookie replaces the one from the
        // access token.
        if (auto* renovacao = estado.renovacoes.achar(*token, estado.agora())) sessao = renovacao->sessao;
        // Done even if the lookup above found nothing for the token.
        estado.renovacoes.remover(*token);
    }
    if (sessao) {
        // sessao is a copy of the id, so it stays valid while the records it came from are
        // removed.
        estado.acessos.remover_se([&](const SessaoDeAcesso& s) { return s.sessao == *sessao; });
        estado.renovacoes.remover_se([&](const SessaoDeRenovacao& s) { return s.sessao == *sessao; });
    }
    // Only the renewal cookie is deleted; the remembered computer stays, and the next login there
    // can still skip the code.
    return Resposta::vazia(204).com_cabecalho("Set-Cookie", cookie(kCookieDeRenovacao, "", std::chrono::seconds(0)));
}

Resposta recuperacao_ligada(Backend& backend, Pedido&) {
    auto guarda = backend.estado().travar();
    return Resposta::com_json(200, {{"ligada", backend.estado().recuperacao_ligada}});
}

Resposta pedir_recuperacao(Backend& backend, Pedido& pedido) {
    auto corpo = pedido.objeto();
    // A body that is not a JSON object counts as an empty e-mail, so it gets the same error as a
    // missing one.
    const auto email = corpo ? normalizar_email(texto_ou(*corpo, "email", "")) : "";
    if (email.find('@') == std::string::npos) return requisicao_invalida("/email", "informe um e-mail");
    auto& estado = backend.estado();
    auto guarda = estado.travar();
    // Comes after the check of the e-mail, so a malformed request gets that error even with
    // recovery turned off.
    if (!estado.recuperacao_ligada) return problema(404, "NAO_ENCONTRADO", "Recuperação de senha desligada");
    // The answer is the same whether the e-mail exists or not; only the log tells.
    const bool existe = estado.dados.usuario_por_email(email) != nullptr;
    // The request leaves only this log line: no token is created and the user is not changed.
    registrar("[backend-dev][auth] recuperacao de senha pedida para " + email +
              (existe ? " (link enviado)" : " (e-mail desconhecido)"));
    return Resposta::vazia(204);
}

}  // namespace

// The handlers keep a reference to b, so the Backend has to outlive the route table.
void rotas_de_autenticacao(TabelaDeRotas& rotas, Backend& b) {
    rotas.adicionar("POST", "/v1/auth/login", [&b](Pedido& p) { return login(b, p); });
    rotas.adicionar("POST", "/v1/auth/empresa", [&b](Pedido& p) { return escolher_empresa(b, p); });
    rotas.adicionar("POST", "/v1/auth/totp", [&b](Pedido& p) { return conferir_codigo(b, p); });
    rotas.adicionar("POST", "/v1/auth/refresh", [&b](Pedido& p) { return renovar(b, p); });
    rotas.adicionar("POST", "/v1/auth/logout", [&b](Pedido& p) { return sair(b, p); });
    // Shares its path with the next route; the method tells the question about recovery from the
    // request for it.
    rotas.adicionar("GET", "/v1/auth/recuperar", [&b](Pedido& p) { return recuperacao_ligada(b, p); });
    rotas.adicionar("POST", "/v1/auth/recuperar", [&b](Pedido& p) { return pedir_recuperacao(b, p); });
}

}  // namespace miru::simulador
