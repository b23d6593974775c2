// The logins of both callers, their stages, the session of the page (access token, refresh
// cookie, logout), /v1/me and the error bodies, over HTTP against the simulator in process.
#include <gtest/gtest.h>

#include <future>
#include <regex>

#include "apoio/simulador.h"
#include "auth/https.h"
#include "auth/login.h"
#include "backend-dev/totp.h"
#include "comum/runtime.h"

namespace miru::teste {
namespace {

using namespace std::chrono_literals;

// Drives the simulator over loopback HTTP through its two logins: the host's raw request, answered
// with a channel token, and the page's login, which leads to an access token and a refresh cookie,
// with company or code challenges on the way. A login answer feeds the calls after it: the
// challenge token goes to the next stage, the access token into the bearer header, and the cookies
// stay in the client's jar for refresh and logout. Expiry and lockout are reached by moving the
// fixture's clock, not by waiting. The last test checks the loopback host filter by direct calls,
// without a server.
class Autenticacao : public Simulador {
protected:
    // The client comes in by reference so the cookies of this answer stay in the caller's jar;
    // with a copy, the later refresh, logout and remembered-computer steps would send nothing.
    RespostaHttp login_da_pagina(ClienteHttp& http, const std::string& email, bool manter = true,
                                 const std::string& senha = kSenhaDemo) {
        return http.post("/v1/auth/login", {{"email", email}, {"senha", senha}, {"manterConectado", manter}});
    }
    // The code comes from the test clock, so it must be computed after any avancar that precedes
    // its use. The same key serves both Ana and Davi in these tests.
    std::string codigo_atual() { return simulador::codigo_totp("JBSWY3DPEHPK3PXP", relogio.agora()); }
    RespostaHttp eu(ClienteHttp& http, const std::string& token) {
        return http.get("/v1/me", {{"Authorization", "Bearer " + token}});
    }
    // Gives the whole Set-Cookie value, name and attributes together, or an empty string when the
    // answer does not set that cookie; tests rely on the empty result to prove a cookie was not
    // sent. Adding "=" to the name keeps a cookie with a longer name from matching.
    static std::string atributos_do_cookie(const RespostaHttp& resposta, const std::string& nome) {
        for (const auto& definicao : resposta.todos("set-cookie"))
            if (definicao.starts_with(nome + "=")) return definicao;
        return {};
    }
};

// Checks the shape every error answer has, and gives its code.
std::string codigo_do_erro(const RespostaHttp& resposta) {
    // A body that is not JSON arrives here as a discarded value, which is not an object, so it
    // fails the check below instead of throwing.
    auto corpo = resposta.json_do_corpo();
    EXPECT_TRUE(corpo.is_object()) << resposta.corpo;
    // Stops before the lookups by key, which throw on a discarded value or an array. EXPECT with a
    // return is used because ASSERT only works in functions that return void.
    if (!corpo.is_object()) return {};
    EXPECT_NE(resposta.cabecalho("content-type").value_or("").find("json"), std::string::npos);
    // On this non-const object a missing key reads as null, so an absent title fails is_string and
    // is reported as a plain test failure.
    EXPECT_TRUE(corpo["title"].is_string() && !corpo["title"].get<std::string>().empty());
    EXPECT_EQ(corpo["status"], resposta.status);
    // Accepts only a lowercase version 4 UUID: the third group starts with 4 and the fourth with
    // 8, 9, a or b. It is static so the pattern is compiled once.
    static const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(corpo["correlacaoId"].is_string() && std::regex_match(corpo["correlacaoId"].get<std::string>(), uuid))
        << resposta.corpo;
    // A missing code becomes an empty string, which then fails the caller's comparison with the
    // code it expects.
    return corpo.value("codigo", "");
}

TEST_F(Autenticacao, LoginDoHostResponde_TokenDesafioOuRecusaConformeAPessoa) {
    struct Caso {
        const char* email;
        const char* senha;
        unsigned status;
        json corpo;  // for 200: the members besides tokenCanal; else the error code
    };
    // The second row shows that spaces and letter case in the e-mail do not matter. A wrong
    // password and an unknown e-mail expect the same status and code, so the answer does not tell
    // which accounts exist. Bruno is refused with 423 even though his password is right.
    const Caso casos[] = {
        {"vera@aurora.demo", kSenhaDemo, 200, json::object()},
        {"  Vera@Aurora.Demo ", kSenhaDemo, 200, json::object()},
        {"ana@aurora.demo", kSenhaDemo, 200, {{"desafio", "totp"}}},
        {"davi@aurora.demo", kSenhaDemo, 200, {{"desafio", "empresa"}}},
        {"vera@aurora.demo", "errada", 401, "CREDENCIAIS_INVALIDAS"},
        {"ninguem@aurora.demo", kSenhaDemo, 401, "CREDENCIAIS_INVALIDAS"},
        {"bruno@aurora.demo", kSenhaDemo, 423, "USUARIO_BLOQUEADO"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.email) + " / " + caso.senha);
        auto resposta = login_do_host(caso.email, caso.senha);
        ASSERT_EQ(resposta.status, caso.status) << resposta.corpo;
        // The host reads to the close and does not undo chunking: the length must be plain.
        EXPECT_EQ(resposta.cabecalho("content-length"), std::to_string(resposta.corpo.size()));
        auto corpo = resposta.json_do_corpo();
        // The row's corpo picks the branch: Vera's empty object asks for a token, Ana's
        // {"desafio":"totp"} must equal the whole answer, and a string is the expected error code.
        if (caso.status != 200) {
            EXPECT_EQ(codigo_do_erro(resposta), caso.corpo.get<std::string>());
        } else if (caso.corpo.empty()) {
            ASSERT_TRUE(corpo["tokenCanal"].is_string());
            EXPECT_GE(corpo["tokenCanal"].get<std::string>().size(), 40u);
            EXPECT_FALSE(corpo.contains("desafio"));
        } else {
            EXPECT_EQ(corpo, caso.corpo);  // a challenge and nothing else: no token to steal
        }
        // Holds for every row, successes included: the host's login works by token and never opens
        // a cookie session.
        EXPECT_TRUE(resposta.todos("set-cookie").empty());
    }
}

// The host's own login request and its reading of the answers, against the simulator.
TEST_F(Autenticacao, OLoginDoClienteEntendeCadaResposta) {
    using Tipo = auth::ResultadoLogin::Tipo;
    // The request runs as a coroutine on this runtime while the test thread blocks on a future, so
    // the runtime has to outlive the loop that uses it.
    RuntimeAssincrono runtime(1);
    const auto base = "http://127.0.0.1:" + std::to_string(porta());
    struct Caso {
        const char* email;
        const char* senha;
        Tipo tipo;
        const char* texto;  // empty: any token
    };
    const Caso casos[] = {
        {"vera@aurora.demo", kSenhaDemo, Tipo::tokenCanal, ""},
        {"ana@aurora.demo", kSenhaDemo, Tipo::desafio, "totp"},
        {"davi@aurora.demo", kSenhaDemo, Tipo::desafio, "empresa"},
        {"vera@aurora.demo", "errada", Tipo::mensagem, "E-mail ou senha invalidos."},
        {"bruno@aurora.demo", kSenhaDemo, Tipo::mensagem, "Conta bloqueada por tentativas. Aguarde e tente de novo."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.email);
        const auto corpo = auth::corpo_do_login({caso.email, caso.senha, true}, "id-local-teste", "PC-TESTE");
        std::promise<auth::ResultadoLogin> prometido;
        asio::co_spawn(
            runtime.contexto(),
            [&]() -> asio::awaitable<void> {
                // The result crosses to the test thread through the promise. An exception in the
                // coroutine is dropped by detached and leaves the promise unset, so it shows up as
                // the timeout below.
                prometido.set_value(auth::interpretar_resposta(co_await auth::postar_json(base, auth::kEndpointDoLogin, corpo)));
            },
            asio::detached);
        auto futuro = prometido.get_future();
        ASSERT_EQ(futuro.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        const auto resultado = futuro.get();
        EXPECT_EQ(resultado.tipo, caso.tipo) << resultado.texto;
        // An empty texto means the token cannot be known beforehand, so only its length is
        // checked, with the same minimum of 40 characters as in the raw login test.
        if (*caso.texto) EXPECT_EQ(resultado.texto, caso.texto);
        else EXPECT_GE(resultado.texto.size(), 40u);
    }
}

// The five failures themselves still answer 401; the block shows on the sixth try, which is
// refused although its password is right.
TEST_F(Autenticacao, CincoSenhasErradasBloqueiamOEmailPorCincoMinutos) {
    for (int i = 0; i < 5; ++i) ASSERT_EQ(login_do_host("sofia@aurora.demo", "errada").status, 401u);
    auto bloqueado = login_do_host("sofia@aurora.demo", kSenhaDemo);
    EXPECT_EQ(bloqueado.status, 423u);
    EXPECT_EQ(codigo_do_erro(bloqueado), "USUARIO_BLOQUEADO");
    EXPECT_EQ(login_do_host("vera@aurora.demo", kSenhaDemo).status, 200u);  // only that e-mail
    // One second past the five minutes, so the result does not hang on how the exact boundary is
    // treated.
    relogio.avancar(5min + 1s);
    EXPECT_EQ(login_do_host("sofia@aurora.demo", kSenhaDemo).status, 200u);
}

TEST_F(Autenticacao, LoginDaPaginaDaTokenDeAcessoECookieDeRenovacao) {
    // Each pass takes a new client with an empty jar, so the second login cannot be influenced by
    // cookies from the first.
    for (bool manter : {true, false}) {
        SCOPED_TRACE(manter);
        auto http = cliente();
        auto resposta = login_da_pagina(http, "vera@aurora.demo", manter);
        ASSERT_EQ(resposta.status, 200u) << resposta.corpo;
        auto corpo = resposta.json_do_corpo();
        ASSERT_TRUE(corpo["accessToken"].is_string());
        EXPECT_FALSE(corpo.contains("desafio"));
        EXPECT_FALSE(corpo.contains("tokenCanal"));
        const auto cookie = atributos_do_cookie(resposta, "miru_renovacao");
        EXPECT_NE(cookie.find("; Path=/v1/auth"), std::string::npos) << cookie;
        EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos) << cookie;
        EXPECT_NE(cookie.find("; SameSite=Strict"), std::string::npos) << cookie;
        // "Manter conectado" decides whether the cookie outlives the browser session.
        EXPECT_EQ(cookie.find("; Max-Age=2592000") != std::string::npos, manter) << cookie;

        auto me = eu(http, corpo["accessToken"]);
        ASSERT_EQ(me.status, 200u) << me.corpo;
        auto sessao = me.json_do_corpo();
        EXPECT_EQ(sessao["usuario"]["id"], "usr-vera");
        EXPECT_EQ(sessao["usuario"]["nome"], "Vera Vendedora");
        // The theme is absent until the person chooses one, which differs from a stored null; the
        // theme test covers the stored values.
        EXPECT_FALSE(sessao["usuario"].contains("tema"));
        EXPECT_EQ(sessao["cliente"], json({{"id", "cli-aurora"}, {"nome", "Loja Aurora"}}));
        // JSON arrays compare in order, so a permission that is added, removed or only moved makes
        // this fail.
        EXPECT_EQ(sessao["permissoes"], json({"me:ler", "optout:ler", "optout:escrever", "contas:conectar",
                                              "contatos:escrever", "conversas:enviar"}));
        EXPECT_FALSE(sessao.contains("menu"));
    }
}

// Davi belongs to two companies and also needs a code, so his login passes through both
// challenges. Each accepted stage returns a new tokenDesafio, and only the last one gives the
// access token.
TEST_F(Autenticacao, EmpresaDepoisCodigoDepoisToken) {
    auto http = cliente();
    auto primeira = login_da_pagina(http, "davi@aurora.demo").json_do_corpo();
    ASSERT_EQ(primeira["desafio"], "empresa");
    EXPECT_EQ(primeira["empresas"], json::parse(R"([{"id":"cli-aurora","nome":"Loja Aurora"},{"id":"cli-boreal","nome":"Casa Boreal"}])"));
    EXPECT_FALSE(primeira.contains("accessToken"));

    // A company that is not offered keeps the challenge alive for another try.
    auto fora = http.post("/v1/auth/empresa", {{"tokenDesafio", primeira["tokenDesafio"]}, {"clienteId", "cli-outra"}});
    EXPECT_EQ(fora.status, 400u);
    EXPECT_EQ(codigo_do_erro(fora), "REQUISICAO_INVALIDA");
    EXPECT_EQ(fora.json_do_corpo()["erros"][0]["campo"], "/clienteId");

    // Sends the same challenge token as the refused attempt above, which proves that the refusal
    // did not use it up.
    auto segunda = http.post("/v1/auth/empresa", {{"tokenDesafio", primeira["tokenDesafio"]}, {"clienteId", "cli-boreal"}});
    ASSERT_EQ(segunda.status, 200u) << segunda.corpo;
    auto totp = segunda.json_do_corpo();
    ASSERT_EQ(totp["desafio"], "totp");
    ASSERT_TRUE(totp["tokenDesafio"].is_string());

    // Each challenge works once and only at its own stage.
    auto de_novo = http.post("/v1/auth/empresa", {{"tokenDesafio", primeira["tokenDesafio"]}, {"clienteId", "cli-boreal"}});
    EXPECT_EQ(codigo_do_erro(de_novo), "DESAFIO_INVALIDO");
    auto etapa_errada = http.post("/v1/auth/empresa", {{"tokenDesafio", totp["tokenDesafio"]}, {"clienteId", "cli-boreal"}});
    EXPECT_EQ(codigo_do_erro(etapa_errada), "DESAFIO_INVALIDO");

    // A wrong code does not consume the challenge either: the right code below is sent with the
    // same token. The test clock stands still between the two, so the expected code is the same in
    // every run.
    auto errado = http.post("/v1/auth/totp", {{"tokenDesafio", totp["tokenDesafio"]}, {"codigo", "000000"}});
    EXPECT_EQ(errado.status, 401u);
    EXPECT_EQ(codigo_do_erro(errado), "CODIGO_INVALIDO");
    auto certo = http.post("/v1/auth/totp", {{"tokenDesafio", totp["tokenDesafio"]}, {"codigo", codigo_atual()},
                                             {"lembrarComputador", false}});
    ASSERT_EQ(certo.status, 200u) << certo.corpo;
    EXPECT_FALSE(atributos_do_cookie(certo, "miru_renovacao").empty());
    EXPECT_TRUE(atributos_do_cookie(certo, "miru_lembrar").empty());

    // The session must belong to the company picked in the first stage, cli-boreal, and not to the
    // other one Davi was offered.
    auto sessao = eu(http, certo.json_do_corpo()["accessToken"]).json_do_corpo();
    EXPECT_EQ(sessao["cliente"]["id"], "cli-boreal");
    EXPECT_EQ(sessao["menu"], json({"inicio", "blacklist"}));
    EXPECT_EQ(sessao["usuario"]["papel"], "dev");
}

TEST_F(Autenticacao, CodigoDeRecuperacaoValeUmaVez) {
    auto http = cliente();
    // Starts a new login for each code, so a refusal can only come from the recovery code and not
    // from a challenge that was already used.
    auto entrar_com = [&](const std::string& codigo) {
        auto desafio = login_da_pagina(http, "ana@aurora.demo").json_do_corpo();
        EXPECT_EQ(desafio["desafio"], "totp");
        return http.post("/v1/auth/totp", {{"tokenDesafio", desafio["tokenDesafio"]}, {"codigo", codigo}});
    };
    // Lower case and outer spaces are accepted, and this entry uses up the same code as the
    // upper-case form tried next. The third call shows that spending one code leaves the others
    // valid.
    EXPECT_EQ(entrar_com(" ana-recupera-1 ").status, 200u);
    EXPECT_EQ(codigo_do_erro(entrar_com("ANA-RECUPERA-1")), "CODIGO_INVALIDO");
    EXPECT_EQ(entrar_com("ANA-RECUPERA-2").status, 200u);
}

TEST_F(Autenticacao, DesafioExpiraECaiDepoisDeCincoCodigosErrados) {
    auto http = cliente();
    auto expirado = login_da_pagina(http, "ana@aurora.demo").json_do_corpo();
    relogio.avancar(5min + 1s);
    // The code is computed after the clock moved and is right for the new time, so only the age of
    // the challenge can explain the refusal.
    auto tarde = http.post("/v1/auth/totp", {{"tokenDesafio", expirado["tokenDesafio"]}, {"codigo", codigo_atual()}});
    EXPECT_EQ(tarde.status, 401u);
    EXPECT_EQ(codigo_do_erro(tarde), "DESAFIO_INVALIDO");

    auto desafio = login_da_pagina(http, "ana@aurora.demo").json_do_corpo();
    // All five wrong codes, the fifth included, still answer CODIGO_INVALIDO. The challenge is
    // gone only for the next request, which fails even with the right code.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(codigo_do_erro(http.post("/v1/auth/totp", {{"tokenDesafio", desafio["tokenDesafio"]}, {"codigo", "000000"}})),
                  "CODIGO_INVALIDO");
    auto depois = http.post("/v1/auth/totp", {{"tokenDesafio", desafio["tokenDesafio"]}, {"codigo", codigo_atual()}});
    EXPECT_EQ(codigo_do_erro(depois), "DESAFIO_INVALIDO");
}

TEST_F(Autenticacao, ComputadorLembradoPulaOCodigoSoParaQuemPediu) {
    auto http = cliente();
    auto desafio = login_da_pagina(http, "ana@aurora.demo").json_do_corpo();
    auto certo = http.post("/v1/auth/totp", {{"tokenDesafio", desafio["tokenDesafio"]}, {"codigo", codigo_atual()},
                                             {"lembrarComputador", true}});
    ASSERT_EQ(certo.status, 200u);
    // The 2592000 seconds are 30 days of 86400 seconds, the same span the clock is moved by at the
    // end of this test.
    const auto cookie = atributos_do_cookie(certo, "miru_lembrar");
    EXPECT_NE(cookie.find("; Max-Age=2592000"), std::string::npos) << cookie;
    EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos) << cookie;

    // The same jar now sends miru_lembrar with the login, so the password alone is enough to get
    // an access token.
    auto direto = login_da_pagina(http, "ana@aurora.demo").json_do_corpo();
    EXPECT_TRUE(direto.contains("accessToken")) << direto;
    // The remembered computer is Ana's: Davi on the same browser still gets his stages.
    auto davi = http.post("/v1/auth/empresa", {{"tokenDesafio", login_da_pagina(http, "davi@aurora.demo").json_do_corpo()["tokenDesafio"]},
                                               {"clienteId", "cli-aurora"}});
    EXPECT_EQ(davi.json_do_corpo()["desafio"], "totp");
    // The host's login never skips it (it sends no cookies, and it cannot answer a challenge).
    EXPECT_EQ(login_do_host("ana@aurora.demo", kSenhaDemo).json_do_corpo(), json({{"desafio", "totp"}}));

    // The jar knows nothing of the test clock and still sends the cookie, so it is the server that
    // must refuse it once the 30 days have passed.
    relogio.avancar(24h * 30 + 1s);
    EXPECT_EQ(login_da_pagina(http, "ana@aurora.demo").json_do_corpo()["desafio"], "totp");
}

TEST_F(Autenticacao, RenovacaoPeloCookiePedeOCabecalhoCsrf) {
    auto http = cliente();
    auto login = login_da_pagina(http, "sofia@aurora.demo").json_do_corpo();
    const std::string primeiro = login["accessToken"];
    const Cabecalhos csrf = {{"x-quorvel-csrf", "1"}};

    // The jar does send the refresh cookie here; the missing header alone causes the 403.
    auto sem_csrf = http.pedir("POST", "/v1/auth/refresh");
    EXPECT_EQ(sem_csrf.status, 403u);
    EXPECT_EQ(codigo_do_erro(sem_csrf), "CSRF");

    // The access token lives 15 minutes; the cookie gives a new one.
    relogio.avancar(15min + 1s);
    EXPECT_EQ(codigo_do_erro(eu(http, primeiro)), "NAO_AUTENTICADO");
    auto renovada = http.pedir("POST", "/v1/auth/refresh", std::nullopt, csrf);
    ASSERT_EQ(renovada.status, 200u) << renovada.corpo;
    const std::string segundo = renovada.json_do_corpo()["accessToken"];
    EXPECT_NE(segundo, primeiro);
    EXPECT_EQ(eu(http, segundo).json_do_corpo()["usuario"]["id"], "usr-sofia");

    // The opposite case: a new client has the header but an empty jar, and the answer is 401
    // instead of 403.
    auto sem_cookie = cliente().pedir("POST", "/v1/auth/refresh", std::nullopt, csrf);
    EXPECT_EQ(sem_cookie.status, 401u);
    EXPECT_EQ(codigo_do_erro(sem_cookie), "NAO_AUTENTICADO");
}

TEST_F(Autenticacao, SairEncerraOTokenEOCookieDaSessao) {
    // Two jars give the same person two separate logins, one to be ended with its bearer token and
    // the other with its cookie alone.
    auto http = cliente();
    auto outra = cliente();
    const std::string token = login_da_pagina(http, "vera@aurora.demo").json_do_corpo()["accessToken"];
    const std::string token_da_outra = login_da_pagina(outra, "vera@aurora.demo").json_do_corpo()["accessToken"];

    auto saida = http.pedir("POST", "/v1/auth/logout", std::nullopt, {{"Authorization", "Bearer " + token}});
    EXPECT_EQ(saida.status, 204u);
    // Max-Age=0 is what makes a browser, and the test's jar, drop the cookie. If the cookie were
    // not set at all, the search in an empty string would fail this check too.
    EXPECT_NE(atributos_do_cookie(saida, "miru_renovacao").find("Max-Age=0"), std::string::npos);
    EXPECT_EQ(eu(http, token).status, 401u);

    // A logout by the cookie alone ends that login's access tokens too, and the cookie the
    // browser may still hold is dead on the server.
    const auto cookie = outra.cookies()["miru_renovacao"];
    EXPECT_EQ(outra.pedir("POST", "/v1/auth/logout").status, 204u);
    EXPECT_EQ(eu(outra, token_da_outra).status, 401u);
    // The logout emptied the jar, so the value saved before it is put back by hand. The refresh
    // then carries the CSRF header as well, which leaves the dead session as the only reason for
    // the 401.
    outra.cookies()["miru_renovacao"] = cookie;
    EXPECT_EQ(outra.pedir("POST", "/v1/auth/refresh", std::nullopt, {{"x-quorvel-csrf", "1"}}).status, 401u);
}

// A failure asked for through /dev/falhas stands in for a backend in trouble: the request gets the
// backend's own error body and does nothing, so a failed logout leaves the session alive.
TEST_F(Autenticacao, FalhaPedidaPeloControleRespondeOErroENaoFazNada) {
    auto http = cliente();
    auto controle = cliente();
    const std::string token = login_da_pagina(http, "vera@aurora.demo").json_do_corpo()["accessToken"];
    const Cabecalhos portador = {{"Authorization", "Bearer " + token}};
    const Cabecalhos csrf = {{"x-quorvel-csrf", "1"}};
    // No status is given, so the failure takes the default 500, as the logout below shows; the
    // next one asks for 404.
    ASSERT_EQ(controle.post("/dev/falhas", {{"metodo", "POST"}, {"caminho", "/v1/auth/logout"}}).status, 201u);
    ASSERT_EQ(controle.post("/dev/falhas", {{"caminho", "/v1/inicio"}, {"status", 404}}).status, 201u);

    auto saida = http.pedir("POST", "/v1/auth/logout", std::nullopt, portador);
    EXPECT_EQ(saida.status, 500u);
    EXPECT_EQ(codigo_do_erro(saida), "ERRO_INTERNO");
    // The failed logout must not clear the cookie, because the refresh two steps below still needs
    // it.
    EXPECT_TRUE(atributos_do_cookie(saida, "miru_renovacao").empty());
    EXPECT_EQ(eu(http, token).status, 200u);
    EXPECT_EQ(http.pedir("POST", "/v1/auth/refresh", std::nullopt, csrf).status, 200u);
    // The failure was registered for the bare path and still applies when the request has a query
    // string.
    auto inicio = http.get("/v1/inicio?x=1", portador);
    EXPECT_EQ(inicio.status, 404u);
    EXPECT_EQ(codigo_do_erro(inicio), "NAO_ENCONTRADO");
    // Another method on the same path, and the control endpoint itself, are untouched.
    EXPECT_EQ(http.get("/v1/auth/logout").status, 405u);
    EXPECT_EQ(controle.get("/dev/falhas").json_do_corpo()["itens"].size(), 2u);

    // Clears every registered failure at once. Both had stayed listed after being hit, so without
    // this call the real logout below would keep failing.
    EXPECT_EQ(controle.pedir("DELETE", "/dev/falhas").status, 204u);
    EXPECT_EQ(http.get("/v1/inicio", portador).status, 200u);
    // The first access token is still accepted after the refresh in between, and this logout is
    // what finally ends it.
    EXPECT_EQ(http.pedir("POST", "/v1/auth/logout", std::nullopt, portador).status, 204u);
    EXPECT_EQ(eu(http, token).status, 401u);
}

TEST_F(Autenticacao, FalhaPedidaRecusaOQueNaoSabeFazer) {
    // Each row pairs a body with the field its error must name. Refused are the control's own
    // path, a path with a query, a missing path, and a status that is a success, a string or 600.
    const std::pair<json, const char*> casos[] = {
        {json{{"caminho", "/dev/falhas"}}, "/caminho"},
        {json{{"caminho", "/v1/inicio?x=1"}}, "/caminho"},
        {json{{"status", 500}}, "/caminho"},
        {json{{"caminho", "/v1/inicio"}, {"status", 200}}, "/status"},
        {json{{"caminho", "/v1/inicio"}, {"status", "500"}}, "/status"},
        {json{{"caminho", "/v1/inicio"}, {"status", 600}}, "/status"},
    };
    auto controle = cliente();
    for (const auto& [corpo, campo] : casos) {
        SCOPED_TRACE(corpo.dump());
        auto recusa = controle.post("/dev/falhas", corpo);
        EXPECT_EQ(recusa.status, 400u);
        EXPECT_EQ(recusa.json_do_corpo()["erros"][0]["campo"], campo);
    }
    // None of the refused bodies may leave a failure behind, since it would break later requests.
    EXPECT_TRUE(controle.get("/dev/falhas").json_do_corpo()["itens"].empty());
}

TEST_F(Autenticacao, TemaGuardaClaroEscuroOuNulo) {
    auto http = cliente();
    const std::string token = login_da_pagina(http, "lia@aurora.demo").json_do_corpo()["accessToken"];
    const Cabecalhos portador = {{"Authorization", "Bearer " + token}};
    // The order matters: "claro" comes last, and the check after the refused values expects to
    // find it still stored.
    for (const json& tema : {json("escuro"), json(nullptr), json("claro")}) {
        SCOPED_TRACE(tema.dump());
        EXPECT_EQ(http.pedir("PUT", "/v1/me/tema", json{{"tema", tema}}, portador).status, 204u);
        auto usuario = eu(http, token).json_do_corpo()["usuario"];
        // Checked apart from the value because reading a missing key also gives null, which would
        // let the null case pass without the member being there.
        ASSERT_TRUE(usuario.contains("tema"));
        EXPECT_EQ(usuario["tema"], tema);
    }
    // The empty object is refused while an explicit null is accepted above, so leaving the theme
    // out is not a way to clear it.
    for (const json& corpo : {json{{"tema", "azul"}}, json{{"tema", 1}}, json::object()}) {
        SCOPED_TRACE(corpo.dump());
        auto recusa = http.pedir("PUT", "/v1/me/tema", corpo, portador);
        EXPECT_EQ(recusa.status, 400u);
        EXPECT_EQ(codigo_do_erro(recusa), "REQUISICAO_INVALIDA");
        EXPECT_EQ(recusa.json_do_corpo()["erros"][0]["campo"], "/tema");
    }
    EXPECT_EQ(eu(http, token).json_do_corpo()["usuario"]["tema"], "claro");
    // The jar sends the refresh cookie with this request, yet without the bearer token the answer
    // is 401: the cookie does not stand in for an access token.
    EXPECT_EQ(http.pedir("PUT", "/v1/me/tema", json{{"tema", "escuro"}}).status, 401u);
}

TEST_F(Autenticacao, RecuperacaoDeSenha) {
    auto http = cliente();
    EXPECT_EQ(http.get("/v1/auth/recuperar").json_do_corpo(), json({{"ligada", true}}));
    // The same answer for a known and an unknown e-mail.
    EXPECT_EQ(http.post("/v1/auth/recuperar", {{"email", "vera@aurora.demo"}}).status, 204u);
    EXPECT_EQ(http.post("/v1/auth/recuperar", {{"email", "ninguem@aurora.demo"}}).status, 204u);
    EXPECT_EQ(codigo_do_erro(http.post("/v1/auth/recuperar", json::object())), "REQUISICAO_INVALIDA");
}

class SemRecuperacao : public Simulador {
protected:
    SemRecuperacao() : Simulador(configuracao()) {}
    // Static because it runs to build the argument of the base constructor, before the fixture
    // object exists.
    static simulador::ConfiguracaoDoBackend configuracao() {
        simulador::ConfiguracaoDoBackend c;
        c.recuperacao_ligada = false;
        return c;
    }
};

TEST_F(SemRecuperacao, DizQueEstaDesligada) {
    EXPECT_EQ(cliente().get("/v1/auth/recuperar").json_do_corpo(), json({{"ligada", false}}));
}

TEST_F(Autenticacao, ErrosDePedidoTemCorpoJson) {
    auto http = cliente();
    struct Caso {
        const char* metodo;
        const char* alvo;
        std::optional<json> corpo;
        Cabecalhos extras;
        unsigned status;
        const char* codigo;
    };
    // No row logs in first, so the shared client carries no session from one row to the next. An
    // invented challenge token gets the same DESAFIO_INVALIDO as a used or expired one.
    const Caso casos[] = {
        {"GET", "/v1/nao-existe", std::nullopt, {}, 404, "NAO_ENCONTRADO"},
        {"GET", "/v1/auth/login", std::nullopt, {}, 405, "METODO_NAO_PERMITIDO"},
        {"POST", "/v1/auth/login", json::array({1, 2}), {}, 400, "REQUISICAO_INVALIDA"},
        {"POST", "/v1/auth/login", json{{"dispositivoCanal", "pc"}, {"email", "vera@aurora.demo"}}, {}, 400, "REQUISICAO_INVALIDA"},
        {"POST", "/v1/auth/empresa", json{{"tokenDesafio", "inventado"}, {"clienteId", "cli-aurora"}}, {}, 401, "DESAFIO_INVALIDO"},
        {"GET", "/v1/me", std::nullopt, {}, 401, "NAO_AUTENTICADO"},
        {"GET", "/v1/me", std::nullopt, {{"Authorization", "Bearer inventado"}}, 401, "NAO_AUTENTICADO"},
        // A page of another site whose name points at 127.0.0.1 is turned away.
        {"GET", "/v1/auth/recuperar", std::nullopt, {{"Host", "evil.example:80"}}, 403, "HOST_RECUSADO"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.metodo) + " " + caso.alvo);
        auto resposta = http.pedir(caso.metodo, caso.alvo, caso.corpo, caso.extras);
        EXPECT_EQ(resposta.status, caso.status) << resposta.corpo;
        EXPECT_EQ(codigo_do_erro(resposta), caso.codigo);
    }
    // A body that is not JSON at all.
    auto texto = http.pedir("POST", "/v1/auth/login", std::nullopt, {{"Content-Type", "application/json"}});
    EXPECT_EQ(codigo_do_erro(texto), "REQUISICAO_INVALIDA");
    // With no readable member to blame, the error points at "/", the body as a whole.
    EXPECT_EQ(texto.json_do_corpo()["erros"][0]["campo"], "/");
}

TEST(HostLocal, SoNomesDeLoopback) {
    for (const char* host : {"localhost", "localhost:8080", "LOCALHOST.", "app.localhost:1", "127.0.0.1", "127.1.2.3:9",
                             "[::1]", "[::1]:8080"})
        EXPECT_TRUE(simulador::host_local(host)) << host;
    // Several of these begin with a loopback name or address, such as 127.0.0.1.nip.io and
    // localhost.example.com, so comparing only the start of the host would wrongly accept them. An
    // empty host is refused too.
    for (const char* host : {"", "example.com", "127.0.0.1.nip.io", "localhost.example.com", "[::2]", "10.0.0.1",
                             "127.0.0.1x"})
        EXPECT_FALSE(simulador::host_local(host)) << host;
}

}  // namespace
}  // namespace miru::teste
