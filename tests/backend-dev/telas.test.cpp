// The endpoints of the shell page's management screens (home, dashboard, blacklist, teams,
// users, view as) against the demo seed, over HTTP, as the page calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "apoio/simulador.h"

namespace miru::teste {
namespace {

using namespace std::chrono_literals;

// Fixture for acting as several people in one test: entrar gives a token, and pedir and ler send
// whichever token they are handed. The helpers make a new client for each call, so the token is
// what says who is asking.
class Telas : public Simulador {
protected:
    // A page login of a seeded person without a second factor; the access token.
    std::string entrar(const std::string& email) {
        auto http = cliente();
        auto resposta = http.post("/v1/auth/login", {{"email", email}, {"senha", kSenhaDemo}, {"manterConectado", true}});
        auto corpo = resposta.json_do_corpo();
        // A 200 without accessToken is a failure as well. It is recorded here with the e-mail, and
        // the test goes on with no usable token.
        if (resposta.status != 200 || !corpo.contains("accessToken")) {
            ADD_FAILURE() << email << ": " << resposta.status << " " << resposta.corpo;
            return {};
        }
        return corpo["accessToken"].get<std::string>();
    }
    RespostaHttp pedir(const std::string& token, const std::string& metodo, const std::string& alvo,
                       const std::optional<json>& corpo = std::nullopt) {
        auto http = cliente();
        return http.pedir(metodo, alvo, corpo, {{"Authorization", "Bearer " + token}});
    }
    // For reads that must succeed. It uses EXPECT because an ASSERT returns without a value and so
    // cannot be used in a function that returns one.
    json ler(const std::string& token, const std::string& alvo) {
        auto resposta = pedir(token, "GET", alvo);
        EXPECT_EQ(resposta.status, 200u) << alvo << " " << resposta.corpo;
        return resposta.json_do_corpo();
    }
    // A JSON object without codigo gives an empty string, so a request accepted by mistake shows
    // up as a failed comparison.
    static std::string codigo(const RespostaHttp& resposta) { return resposta.json_do_corpo().value("codigo", ""); }
    // Keeps the order of the items, so comparing the result with a vector checks the sorting too.
    static std::vector<std::string> ids(const json& itens, const char* campo = "id") {
        std::vector<std::string> lista;
        for (const auto& item : itens) lista.push_back(item[campo].get<std::string>());
        return lista;
    }
};

// The test clock starts at 2025-06-01T12:00:00Z: yesterday is the last closed day.
TEST_F(Telas, InicioDaVendedora_SeusNumerosQuemEsperaENota) {
    const auto token = entrar("vera@aurora.demo");
    const auto inicio = ler(token, "/v1/inicio");
    EXPECT_EQ(inicio["visao"], "meu_dia");
    // conta-norte-2 belongs to the same team but is not hers, so it is missing here.
    EXPECT_EQ(ids(inicio["numeros"]), (std::vector<std::string>{"conta-norte-1", "conta-norte-3"}));
    EXPECT_EQ(inicio["numeros"][0]["estado"], "precisa_conectar");
    EXPECT_EQ(inicio["numeros"][0]["precisaDeAlguem"], true);
    EXPECT_EQ(inicio["numeros"][1]["estado"], "conectado");
    EXPECT_EQ(inicio["semLeitura"], json::array({"conta-norte-3"}));
    // Asserted because the first item is indexed below. Its wait is dated 11:33, 27 minutes before
    // the clock's 12:00 start.
    ASSERT_EQ(inicio["esperando"].size(), 10u);
    // Waits are dated from the simulator's start, so they age with it.
    EXPECT_EQ(inicio["esperando"][0]["desde"], "2025-06-01T11:33:00Z");
    EXPECT_EQ(inicio["esperando"][0]["rotulo"], "Vendas Norte");
    // Someone waiting without a known name must have no nome member at all, rather than a null
    // one.
    EXPECT_FALSE(std::any_of(inicio["esperando"].begin(), inicio["esperando"].end(),
                             [](const json& e) { return e.contains("nome") && !e["nome"].is_string(); }));
    // The note is for the last closed day, and the list of earlier days starts one day before it,
    // so the note's own day is not repeated.
    EXPECT_EQ(inicio["minhaNota"]["dia"], "2025-05-31");
    EXPECT_EQ(inicio["minhaNota"]["ultimosDias"][0]["dia"], "2025-05-30");
    EXPECT_FALSE(inicio["minhaNota"].contains("diasAtras"));
}

// An admin and a supervisor get the general view and a reader the team's; the seller's own view is
// checked in the test above.
TEST_F(Telas, InicioEscolheAVisaoPeloPapel) {
    for (const auto& [email, visao] : {std::pair{"tiago@aurora.demo", "geral"}, std::pair{"sofia@aurora.demo", "geral"},
                                       std::pair{"lia@aurora.demo", "equipe"}, std::pair{"marta@vila.demo", "geral"}}) {
        EXPECT_EQ(ler(entrar(email), "/v1/inicio")["visao"], visao) << email;
    }
    const auto avisos = ler(entrar("rita@aurora.demo"), "/v1/avisos-operacao")["itens"];
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0]["acao"], json({{"para", "/contas"}, {"texto", "Ver números"}}));
    // No notices means an empty list, not a missing member or an error status.
    EXPECT_EQ(ler(entrar("marta@vila.demo"), "/v1/avisos-operacao")["itens"], json::array());
}

TEST_F(Telas, FotoDeQuemEspera_SoQuandoHaUmaENumeroVisivel) {
    const auto token = entrar("vera@aurora.demo");
    // %40 is the "@" of the conversation id, which has to be encoded to travel in the path.
    auto foto = pedir(token, "GET", "/v1/conversas/canais/conta-norte-3/conversas/5511988110001%40c.us/foto");
    EXPECT_EQ(foto.status, 200u);
    EXPECT_EQ(foto.cabecalho("content-type"), "image/svg+xml");
    // A conversation without a picture answers 404, and so does a number out of the caller's reach
    // below; the status does not tell the two apart.
    EXPECT_EQ(pedir(token, "GET", "/v1/conversas/canais/conta-norte-3/conversas/5511988110002%40c.us/foto").status, 404u);
    // Another team's number is not the seller's to look into.
    EXPECT_EQ(pedir(entrar("lia@aurora.demo"), "GET", "/v1/conversas/canais/conta-norte-3/conversas/5511988110001%40c.us/foto").status,
              404u);
}

TEST_F(Telas, MetricasDosUltimos30DiasFechados_ComResumoQueSomaASerie) {
    const auto token = entrar("tiago@aurora.demo");
    const auto serie = ler(token, "/v1/metricas")["itens"];
    // One row per account and day: 6 accounts over 30 days make 180 rows.
    ASSERT_EQ(serie.size(), 6u * 30u);
    // 2 May to 31 May is 30 days. 1 June, the clock's current day, is still open and stays out.
    EXPECT_EQ(serie.front()["dia"], "2025-05-02");
    EXPECT_EQ(serie.back()["dia"], "2025-05-31");
    const auto resumo = ler(token, "/v1/metricas/resumo")["itens"];
    ASSERT_EQ(resumo.size(), 6u);
    for (const auto& item : resumo) {
        // Adds up this account's days from the series; the summary must reach the same total by
        // itself.
        long long enviadas = 0;
        for (const auto& dia : serie)
            if (dia["contaId"] == item["contaId"]) enviadas += dia["enviadas"].get<long long>();
        EXPECT_EQ(item["enviadas"].get<long long>(), enviadas) << item["contaId"];
        // The rate is a fraction of the messages sent, not a percentage. The tolerance absorbs
        // rounding between the server's division and this one.
        EXPECT_NEAR(item["taxaResposta"].get<double>(), item["respostas"].get<double>() / enviadas, 1e-9);
    }
    const auto um = ler(token, "/v1/metricas?contaId=conta-centro-1")["itens"];
    EXPECT_EQ(um.size(), 30u);
    EXPECT_TRUE(std::all_of(um.begin(), um.end(), [](const json& d) { return d["contaId"] == "conta-centro-1"; }));
    // An account outside the caller's company gives 404 instead of an empty series, which would
    // look like an account without traffic.
    EXPECT_EQ(pedir(token, "GET", "/v1/metricas?contaId=conta-boreal-1").status, 404u);
}

TEST_F(Telas, MetricasEContasSeguemOAlcanceDeQuemPede) {
    // A supervisor sees the team's numbers; a company that has only just started has nothing.
    std::set<std::string> contas;
    // Kept in a variable on purpose: a loop directly over ler(...)["itens"] would hold a reference
    // into a temporary that is already destroyed.
    const auto serie = ler(entrar("sofia@aurora.demo"), "/v1/metricas");
    for (const auto& dia : serie["itens"]) contas.insert(dia["contaId"]);
    EXPECT_EQ(contas, (std::set<std::string>{"conta-norte-1", "conta-norte-2", "conta-norte-3"}));
    // ler also expects status 200, so having no data has to be a normal answer with an empty list.
    const auto marta = entrar("marta@vila.demo");
    EXPECT_EQ(ler(marta, "/v1/contas-whatsapp")["itens"], json::array());
    EXPECT_EQ(ler(marta, "/v1/metricas/resumo")["itens"], json::array());
    EXPECT_EQ(ler(marta, "/v1/metricas")["itens"], json::array());
    // Sellers have no figures of the company.
    EXPECT_EQ(codigo(pedir(entrar("vera@aurora.demo"), "GET", "/v1/metricas")), "PROIBIDO");
    // A token the server does not know is 401, while a known person without the permission gets
    // PROIBIDO.
    EXPECT_EQ(pedir("nada", "GET", "/v1/metricas").status, 401u);
}

TEST_F(Telas, Blacklist_ListaConsultaAdicionaERetira) {
    const auto token = entrar("sofia@aurora.demo");
    const auto lista = ler(token, "/v1/optout?limite=200")["itens"];
    ASSERT_EQ(lista.size(), 200u);
    // Timestamps in this fixed format sort as text in the order of time, so "greater" means newer:
    // the list starts with the latest entry.
    EXPECT_GT(lista[0]["registradoEm"].get<std::string>(), lista[1]["registradoEm"].get<std::string>());
    const auto primeiro = lista[0]["numeroE164"].get<std::string>();
    // Drops the three characters of "+55", leaving the area code and the local number.
    const auto nacional = primeiro.substr(3);

    struct Caso {
        std::string numero;
        unsigned status;
        json esperado;  // emOptout, or the error code
    };
    // The first row writes a listed number as "(area) number", without the country code. It must
    // still be found, so the lookup compares normalised numbers and not the text typed.
    for (const auto& caso : {Caso{"(" + nacional.substr(0, 2) + ") " + nacional.substr(2), 200, true},
                             Caso{"+55 11 91234-0000", 200, false}, Caso{"  ", 400, "NUMERO_VAZIO"},
                             Caso{"1234", 400, "NUMERO_COMPRIMENTO_INVALIDO"}}) {
        auto resposta = pedir(token, "POST", "/v1/optout/verificar", json{{"numero", caso.numero}});
        EXPECT_EQ(resposta.status, caso.status) << caso.numero;
        EXPECT_EQ(caso.status == 200 ? resposta.json_do_corpo()["emOptout"] : json(codigo(resposta)), caso.esperado) << caso.numero;
    }

    // Five entries: two are new, primeiro is already listed, the repeated one counts as existing
    // the second time, and "abc" is invalid. That gives 2, 2 and 1, and one bad entry does not
    // stop the others.
    auto adicao = pedir(token, "POST", "/v1/optout",
                        json{{"numeros", {"(11) 97777-1234", "21 96666-4321", primeiro, "abc", "(11) 97777-1234"}}, {"motivo", "manual"}});
    ASSERT_EQ(adicao.status, 200u) << adicao.corpo;
    EXPECT_EQ(adicao.json_do_corpo(), json({{"registrados", 2}, {"jaExistiam", 2}, {"invalidos", {"abc"}}}));
    const auto novo = ler(token, "/v1/optout?limite=1")["itens"][0];
    // Of two numbers added in one request, the later one heads the list. "21 96666-4321" has
    // gained +55 and lost its punctuation.
    EXPECT_EQ(novo["numeroE164"], "+5521966664321");
    EXPECT_EQ(novo["motivo"], "manual");
    EXPECT_EQ(novo["registradoEm"], "2025-06-01T12:00:00Z");

    EXPECT_EQ(pedir(token, "DELETE", "/v1/optout/" + novo["id"].get<std::string>(), json{{"justificativa", "pediu"}}).status, 204u);
    // Deleting the same entry again gives 404, the status also given below for an id outside the
    // caller's company.
    EXPECT_EQ(pedir(token, "DELETE", "/v1/optout/" + novo["id"].get<std::string>(), json::object()).status, 404u);
    EXPECT_EQ(pedir(token, "DELETE", "/v1/optout/cli-boreal-opt-1", json::object()).status, 404u);
}

TEST_F(Telas, Blacklist_PermissoesPorPapel) {
    const auto leitura = entrar("lia@aurora.demo");
    // Without limite the list stops at 200 entries.
    EXPECT_EQ(ler(leitura, "/v1/optout")["itens"].size(), 200u);
    EXPECT_EQ(codigo(pedir(leitura, "POST", "/v1/optout", json{{"numeros", {"11977771234"}}, {"motivo", "manual"}})), "PROIBIDO");
    EXPECT_EQ(codigo(pedir(entrar("vera@aurora.demo"), "DELETE", "/v1/optout/cli-aurora-opt-1", json::object())), "PROIBIDO");
    // The same number 5001 times: the request is refused as a whole for its size, not accepted
    // with the repeats counted as existing.
    auto demais = json::array();
    for (int i = 0; i < 5001; ++i) demais.push_back("11900000000");
    EXPECT_EQ(codigo(pedir(entrar("sofia@aurora.demo"), "POST", "/v1/optout", json{{"numeros", demais}, {"motivo", "manual"}})),
              "REQUISICAO_INVALIDA");
}

TEST_F(Telas, Equipes_CriaRenomeiaArquivaEMoveGenteComOsNumeros) {
    const auto token = entrar("tiago@aurora.demo");
    const auto equipes = ler(token, "/v1/equipes")["itens"];
    // The archived team is listed with the others, so the positions used below include it.
    ASSERT_EQ(ids(equipes), (std::vector<std::string>{"eq-norte", "eq-sul", "eq-centro", "eq-varejo"}));
    EXPECT_EQ(equipes[0]["pessoas"], 5);
    EXPECT_EQ(equipes[0]["numeros"], 3);
    EXPECT_EQ(equipes[3]["arquivadaEm"], "2025-01-15T12:00:00Z");

    // Names are unique in the company, archived ones included, whatever the case.
    EXPECT_EQ(codigo(pedir(token, "POST", "/v1/equipes", json{{"nome", " varejo ANTIGO "}})), "EQUIPE_REPETIDA");
    // A name of nothing but spaces counts as missing, since names are trimmed before they are
    // checked and stored.
    EXPECT_EQ(codigo(pedir(token, "POST", "/v1/equipes", json{{"nome", "   "}})), "REQUISICAO_INVALIDA");
    auto criada = pedir(token, "POST", "/v1/equipes", json{{"nome", " Oeste "}});
    ASSERT_EQ(criada.status, 201u) << criada.corpo;
    const auto oeste = criada.json_do_corpo()["id"].get<std::string>();
    EXPECT_EQ(criada.json_do_corpo()["nome"], "Oeste");
    // Renaming obeys the same uniqueness rule as creating, so a free name cannot be turned into a
    // taken one.
    EXPECT_EQ(codigo(pedir(token, "PATCH", "/v1/equipes/" + oeste, json{{"nome", "Sul"}})), "EQUIPE_REPETIDA");
    EXPECT_EQ(pedir(token, "PATCH", "/v1/equipes/" + oeste, json{{"nome", "Oeste Paulista"}}).status, 200u);

    // Ivo answers for the Centro number: it goes with him.
    EXPECT_EQ(ler(token, "/v1/equipes/movimento/usr-ivo")["numeros"], json::array({{{"id", "conta-centro-1"}, {"rotulo", "Centro Shopping"}}}));
    // Refused while the team still has people. Once usr-ivo and usr-mel have been moved out, the
    // same call succeeds below.
    EXPECT_EQ(codigo(pedir(token, "DELETE", "/v1/equipes/eq-centro")), "EQUIPE_COM_GENTE");
    // eq-varejo is archived, and an archived team cannot receive anyone.
    EXPECT_EQ(codigo(pedir(token, "PUT", "/v1/equipes/movimento/usr-ivo", json{{"equipeId", "eq-varejo"}})), "REQUISICAO_INVALIDA");
    EXPECT_EQ(pedir(token, "PUT", "/v1/equipes/movimento/usr-ivo", json{{"equipeId", oeste}}).status, 204u);
    // A null equipeId takes the person out of the team without naming another.
    EXPECT_EQ(pedir(token, "PUT", "/v1/equipes/movimento/usr-mel", json{{"equipeId", nullptr}}).status, 204u);
    const auto contas = ler(token, "/v1/contas-whatsapp")["itens"];
    const auto centro = std::find_if(contas.begin(), contas.end(), [](const json& c) { return c["id"] == "conta-centro-1"; });
    // The request moved a person, not an account: the number followed because he answers for it.
    EXPECT_EQ((*centro)["equipeId"], oeste);

    EXPECT_EQ(pedir(token, "DELETE", "/v1/equipes/eq-centro").status, 204u);
    const auto depois = ler(token, "/v1/equipes")["itens"];
    // DELETE archives. The team keeps its place in the list and gains the date of the test clock.
    EXPECT_EQ(depois[2]["arquivadaEm"], "2025-06-01T12:00:00Z");
    // A supervisor reads the teams but neither changes nor moves.
    const auto sofia = entrar("sofia@aurora.demo");
    // The four seeded teams plus the one created here; both archived teams still count.
    EXPECT_EQ(ler(sofia, "/v1/equipes")["itens"].size(), 5u);
    EXPECT_EQ(codigo(pedir(sofia, "POST", "/v1/equipes", json{{"nome", "Leste"}})), "PROIBIDO");
    EXPECT_EQ(codigo(pedir(sofia, "PUT", "/v1/equipes/movimento/usr-vera", json{{"equipeId", nullptr}})), "PROIBIDO");
}

TEST_F(Telas, Usuarios_OQueCadaLinhaPermiteAQuemPede) {
    const auto admin = ler(entrar("tiago@aurora.demo"), "/v1/usuarios");
    EXPECT_EQ(admin["papeisAtribuiveis"], json({"leitura", "operador", "supervisor", "admin"}));
    // Finds a person's row by id and returns a copy. The id has to be in the list it is given.
    const auto linha = [&](const json& lista, const std::string& id) {
        return *std::find_if(lista["itens"].begin(), lista["itens"].end(), [&](const json& u) { return u["id"] == id; });
    };
    struct Caso {
        const char* id;
        bool alterar, excluir, ver_como;
    };
    // The three permissions vary separately. Another admin, usr-ana, can be changed and deleted
    // but not viewed as; usr-davi is out of a company admin's reach; usr-tiago is the caller, who
    // cannot delete or view as himself; usr-bruno is inactive, which rules out just the view.
    for (const auto& caso : {Caso{"usr-vera", true, true, true}, Caso{"usr-sofia", true, true, true},
                             Caso{"usr-ana", true, true, false}, Caso{"usr-davi", false, false, false},
                             Caso{"usr-tiago", true, false, false}, Caso{"usr-bruno", true, true, false}}) {
        const auto u = linha(admin, caso.id);
        EXPECT_EQ(u["podeAlterar"], caso.alterar) << caso.id;
        EXPECT_EQ(u["podeExcluir"], caso.excluir) << caso.id;
        EXPECT_EQ(u["podeVerComo"], caso.ver_como) << caso.id;
    }
    // Three hours before the clock's start.
    EXPECT_EQ(linha(admin, "usr-rita")["ultimoLoginEm"], "2025-06-01T09:00:00Z");
    // Someone without a login still has the member, set to null.
    EXPECT_TRUE(linha(admin, "usr-mel")["ultimoLoginEm"].is_null());

    // A supervisor sees her team, creates readers and sellers in it, and deletes only those.
    const auto supervisora = ler(entrar("sofia@aurora.demo"), "/v1/usuarios");
    EXPECT_EQ(supervisora["papeisAtribuiveis"], json({"leitura", "operador"}));
    std::set<std::string> equipes;
    // Reading equipeId as a string throws on null, so this also proves that nobody without a team
    // is in her list.
    for (const auto& u : supervisora["itens"]) equipes.insert(u["equipeId"].get<std::string>());
    EXPECT_EQ(supervisora["itens"].size(), 5u);
    EXPECT_EQ(equipes, std::set<std::string>{"eq-norte"});
    EXPECT_EQ(linha(supervisora, "usr-vera")["podeExcluir"], true);
    // Deleting and changing are separate rights: she may remove this seller but not edit her.
    EXPECT_EQ(linha(supervisora, "usr-vera")["podeAlterar"], false);
    EXPECT_EQ(linha(supervisora, "usr-vera")["podeVerComo"], false);
}

TEST_F(Telas, Usuarios_CriarRecusaOQueODominioRecusa) {
    const auto admin = entrar("tiago@aurora.demo");
    const auto novo = [](const std::string& email, const std::string& papel, const std::string& senha) {
        return json{{"email", email}, {"nome", "Pessoa Nova"}, {"papel", papel}, {"senhaInicial", senha}};
    };
    struct Caso {
        json corpo;
        unsigned status;
        const char* codigo;
    };
    // "123456789012" is long enough and is refused for being common, which shows the two password
    // checks apart. "VERA@" clashes with the seeded lower-case address, so e-mails are compared
    // without case. The row with role "dev" has a good password and a free address, leaving the
    // role as the reason.
    for (const auto& caso : {Caso{novo("nova@aurora.demo", "operador", "curta"), 400, "SENHA_CURTA"},
                             Caso{novo("nova@aurora.demo", "operador", "123456789012"), 400, "SENHA_COMUM"},
                             Caso{novo("VERA@aurora.demo", "operador", "frase longa o bastante"), 409, "EMAIL_EM_USO"},
                             Caso{novo("nova@aurora.demo", "dev", "frase longa o bastante"), 403, "SEM_PERMISSAO_PARA_CRIAR"},
                             Caso{novo("sem-arroba", "operador", "frase longa o bastante"), 400, "REQUISICAO_INVALIDA"}}) {
        auto resposta = pedir(admin, "POST", "/v1/usuarios", caso.corpo);
        EXPECT_EQ(resposta.status, caso.status) << caso.corpo;
        EXPECT_EQ(codigo(resposta), caso.codigo) << caso.corpo;
    }
    // A supervisor cannot create another supervisor; the code is the one an admin gets for "dev".
    const auto sofia = entrar("sofia@aurora.demo");
    EXPECT_EQ(codigo(pedir(sofia, "POST", "/v1/usuarios", novo("nova@aurora.demo", "supervisor", "frase longa o bastante"))),
              "SEM_PERMISSAO_PARA_CRIAR");
    auto criada = pedir(sofia, "POST", "/v1/usuarios", novo("nova@aurora.demo", "operador", "frase longa o bastante"));
    ASSERT_EQ(criada.status, 201u) << criada.corpo;
    // The request named no team, so the new person lands in the supervisor's own.
    EXPECT_EQ(criada.json_do_corpo()["equipeId"], "eq-norte");
    // The new person signs in with the initial password.
    auto http = cliente();
    // A full login, which shows that the password was stored and the account is active from the
    // start.
    EXPECT_EQ(http.post("/v1/auth/login", {{"email", "nova@aurora.demo"}, {"senha", "frase longa o bastante"}}).status, 200u);
}

TEST_F(Telas, Usuarios_PapelStatusSenhaEVerificacao) {
    const auto admin = entrar("tiago@aurora.demo");
    // The caller's own row says podeAlterar, yet the role is one thing he cannot change on
    // himself.
    EXPECT_EQ(codigo(pedir(admin, "PATCH", "/v1/usuarios/usr-tiago", json{{"papel", "operador"}})), "AUTO_ALTERACAO");
    EXPECT_EQ(codigo(pedir(admin, "PATCH", "/v1/usuarios/usr-davi", json{{"status", "bloqueado"}})), "CARGO_SO_PELA_PLATAFORMA");
    // When editing, a role outside the assignable ones is an invalid request; when creating, it is
    // a missing permission.
    EXPECT_EQ(codigo(pedir(admin, "PATCH", "/v1/usuarios/usr-vera", json{{"papel", "dev"}})), "REQUISICAO_INVALIDA");
    auto promovida = pedir(admin, "PATCH", "/v1/usuarios/usr-vera", json{{"papel", "supervisor"}});
    EXPECT_EQ(promovida.json_do_corpo()["papel"], "supervisor");

    // Blocking, a new password and a reset second factor all end the person's open sessions.
    const auto rita = entrar("rita@aurora.demo");
    // Her token was taken before this call, so the 401 that follows shows an open session ending,
    // not a failed login.
    EXPECT_EQ(pedir(admin, "POST", "/v1/usuarios/usr-rita/senha", json{{"senhaNova", "outra frase comprida"}}).status, 204u);
    EXPECT_EQ(pedir(rita, "GET", "/v1/me").status, 401u);
    auto http = cliente();
    EXPECT_EQ(http.post("/v1/auth/login", {{"email", "rita@aurora.demo"}, {"senha", "outra frase comprida"}}).status, 200u);
    // A password set by an admin passes the same length check as one given at creation.
    EXPECT_EQ(codigo(pedir(admin, "POST", "/v1/usuarios/usr-rita/senha", json{{"senhaNova", "curta"}})), "SENHA_CURTA");

    // There is nothing to reset for someone without a second factor, and that is reported as an
    // error rather than as success.
    EXPECT_EQ(codigo(pedir(admin, "POST", "/v1/usuarios/usr-rita/resetar-totp")), "TOTP_NAO_ATIVO");
    EXPECT_EQ(pedir(admin, "POST", "/v1/usuarios/usr-ana/resetar-totp").status, 204u);
    const auto ana = ler(admin, "/v1/usuarios")["itens"];
    // at throws when the member is missing, so an absent flag cannot pass for false.
    EXPECT_FALSE(std::find_if(ana.begin(), ana.end(), [](const json& u) { return u["id"] == "usr-ana"; })->at("totpAtivo").get<bool>());

    const auto caio = entrar("caio@aurora.demo");
    EXPECT_EQ(pedir(admin, "PATCH", "/v1/usuarios/usr-caio", json{{"status", "bloqueado"}}).status, 200u);
    EXPECT_EQ(pedir(caio, "GET", "/v1/me").status, 401u);
    // A supervisor cannot block even a seller of her own team whom she may delete.
    EXPECT_EQ(codigo(pedir(entrar("sofia@aurora.demo"), "PATCH", "/v1/usuarios/usr-vera", json{{"status", "bloqueado"}})), "PROIBIDO");
}

TEST_F(Telas, Exclusao_PreviaDestinoENumerosQuePassamAdiante) {
    const auto admin = entrar("tiago@aurora.demo");
    // The preview changes nothing: it lists the numbers to be handed over and the people who may
    // receive them.
    const auto previa = ler(admin, "/v1/usuarios/usr-vera/exclusao");
    EXPECT_EQ(ids(previa["numeros"]), (std::vector<std::string>{"conta-norte-1", "conta-norte-3"}));
    // Her team has five people and three are offered; she is not among them herself.
    EXPECT_EQ(ids(previa["destinos"]), (std::vector<std::string>{"usr-sofia", "usr-rita", "usr-caio"}));
    EXPECT_EQ(ler(admin, "/v1/usuarios/usr-rita/exclusao")["contatosNaCarteira"], 41);

    // usr-nina is not one of the destinations offered above. The refusal leaves usr-vera in place,
    // which is why she can still sign in a few lines below.
    EXPECT_EQ(codigo(pedir(admin, "DELETE", "/v1/usuarios/usr-vera", json{{"numerosPara", "usr-nina"}})), "DESTINO_INVALIDO");
    EXPECT_EQ(codigo(pedir(admin, "DELETE", "/v1/usuarios/usr-tiago", json{{"numerosPara", nullptr}})), "AUTO_EXCLUSAO");
    EXPECT_EQ(codigo(pedir(admin, "DELETE", "/v1/usuarios/usr-davi", json{{"numerosPara", nullptr}})), "SEM_PERMISSAO_PARA_EXCLUIR");
    const auto vera = entrar("vera@aurora.demo");
    EXPECT_EQ(pedir(admin, "DELETE", "/v1/usuarios/usr-vera", json{{"numerosPara", "usr-rita"}}).status, 204u);
    EXPECT_EQ(pedir(vera, "GET", "/v1/me").status, 401u);
    // The receiver's own home page now lists both numbers, in the same order as before.
    EXPECT_EQ(ids(ler(entrar("rita@aurora.demo"), "/v1/inicio")["numeros"]), (std::vector<std::string>{"conta-norte-1", "conta-norte-3"}));

    // Without a receiver nobody answers for the numbers any more.
    EXPECT_EQ(pedir(admin, "DELETE", "/v1/usuarios/usr-ivo", json{{"numerosPara", nullptr}}).status, 204u);
    // Read straight from the simulator's data. The number itself remains and has just lost the
    // person responsible.
    EXPECT_EQ(backend->estado().dados.numero("conta-centro-1")->responsavel_id, std::nullopt);
    // A supervisor deletes sellers of her team only.
    const auto sofia = entrar("sofia@aurora.demo");
    // Someone outside the supervisor's team is answered as if she did not exist, with 404 and not
    // PROIBIDO.
    EXPECT_EQ(pedir(sofia, "GET", "/v1/usuarios/usr-nina/exclusao").status, 404u);
    EXPECT_EQ(pedir(sofia, "DELETE", "/v1/usuarios/usr-caio", json{{"numerosPara", nullptr}}).status, 204u);
}

TEST_F(Telas, VerComo_SoLeituraPorMeiaHoraEAteSair) {
    const auto admin = entrar("tiago@aurora.demo");
    auto resposta = pedir(admin, "POST", "/v1/usuarios/usr-vera/ver-como");
    ASSERT_EQ(resposta.status, 200u) << resposta.corpo;
    // A second token beside the admin's own, which goes on working and is used again below.
    const auto token = resposta.json_do_corpo()["token"].get<std::string>();

    const auto eu = ler(token, "/v1/me");
    EXPECT_EQ(eu["usuario"]["id"], "usr-vera");
    EXPECT_EQ(ler(token, "/v1/inicio")["visao"], "meu_dia");
    // The token can read, but writes are refused, even a change of the viewed person's own theme.
    // Both bodies are complete, so the refusal is due to the token.
    for (const auto& [metodo, alvo, corpo] :
         {std::tuple{"POST", "/v1/optout", json{{"numeros", {"11977771234"}}, {"motivo", "manual"}}},
          std::tuple{"PUT", "/v1/me/tema", json{{"tema", "escuro"}}}}) {
        auto recusa = pedir(token, metodo, alvo, corpo);
        EXPECT_EQ(recusa.status, 403u) << alvo;
        EXPECT_EQ(codigo(recusa), "SOMENTE_LEITURA") << alvo;
    }

    // Leaving is asked with the view's token and is let through although it is a DELETE; otherwise
    // a view could not be ended early.
    EXPECT_EQ(pedir(token, "DELETE", "/v1/ver-como").status, 204u);
    EXPECT_EQ(pedir(token, "GET", "/v1/me").status, 401u);
    // Ending the view leaves the admin's own session untouched.
    EXPECT_EQ(ler(admin, "/v1/me")["usuario"]["id"], "usr-tiago");

    // The view lasts 30 minutes.
    const auto segundo = pedir(admin, "POST", "/v1/usuarios/usr-sofia/ver-como").json_do_corpo()["token"].get<std::string>();
    // The test clock is moved by hand: 29 minutes is still inside the limit, and 2 more make 31,
    // just past it.
    relogio.avancar(29min);
    EXPECT_EQ(ler(segundo, "/v1/me")["usuario"]["id"], "usr-sofia");
    relogio.avancar(2min);
    EXPECT_EQ(pedir(segundo, "GET", "/v1/me").status, 401u);
}

TEST_F(Telas, VerComo_RecusasPorPapel) {
    const auto admin = entrar("tiago@aurora.demo");
    // Four different refusals: the target is an admin, the target is inactive, the caller's role
    // has no such right, and the target belongs to another company and so answers 404.
    EXPECT_EQ(codigo(pedir(admin, "POST", "/v1/usuarios/usr-ana/ver-como")), "VER_COMO_SO_ABAIXO_DE_ADMIN");
    EXPECT_EQ(codigo(pedir(admin, "POST", "/v1/usuarios/usr-bruno/ver-como")), "USUARIO_INATIVO");
    EXPECT_EQ(codigo(pedir(entrar("sofia@aurora.demo"), "POST", "/v1/usuarios/usr-vera/ver-como")), "SEM_VER_COMO");
    EXPECT_EQ(pedir(admin, "POST", "/v1/usuarios/usr-marta/ver-como").status, 404u);
}

}  // namespace
}  // namespace miru::teste
