/*
 * Exercises the translation of page events into the JSON texts sent to the backend, and the time
 * and JSON helpers beneath it. An event passes through traduzir_evento, which yields zero or more
 * messages; tratar_mensagem_da_pagina starts from the page's raw text, puts the results on the
 * outgoing queue and remembers the latest status of an account. The AlcasDoCanal object holds what
 * calls share: the id counter, logout reasons, statuses and queue. Expected ids therefore depend
 * on the order of calls made on one such object, and tests create their own.
 */
#include "canal/mensagens.h"

#include <gtest/gtest.h>

#include <optional>

namespace miru::canal {
namespace {

using std::chrono::nanoseconds;
using std::chrono::seconds;

// 2023-11-14T22:13:20.5Z: a moment with a fraction, so "now" is told apart from page times.
const Agora kAgora = Agora(seconds(1700000000) + nanoseconds(500000000));

// Serializes the messages in order, so that comparisons cover key order and spacing as well as
// values.
std::vector<std::string> textos(const std::vector<json>& mensagens) {
    std::vector<std::string> saida;
    for (const auto& m : mensagens) saida.push_back(escrever_json(m));
    return saida;
}

// Takes texts from the front until the queue has none left. The queue is reached through a
// pointer, so it is emptied even though `alcas` is const; a second call returns only what was
// queued since.
std::vector<std::string> esvaziar(const AlcasDoCanal& alcas) {
    std::vector<std::string> saida;
    while (auto t = alcas.fila_de_saida->tirar()) saida.push_back(*t);
    return saida;
}

// The fraction loses its trailing zeros and vanishes with its dot when it is zero: 120000000 ns
// prints ".12", while 1 ns needs all nine digits, ".000000001".
TEST(Instante, Formato) {
    struct Caso {
        std::int64_t segundos;
        std::uint32_t nanos;
        const char* esperado;
    };
    // The dates sit where calendar arithmetic tends to slip: 951782400 is 29 February 2000 and one
    // day (86400 s) later is 1 March, 1900 is a century year without a leap day, -1 falls before
    // the epoch, and the last two are the first second of year 0 and the last of year 9999.
    const Caso casos[] = {
        {0, 0, "1970-01-01T00:00:00Z"},
        {1700000000, 0, "2023-11-14T22:13:20Z"},
        {1700000000, 500000000, "2023-11-14T22:13:20.5Z"},
        {1700000000, 120000000, "2023-11-14T22:13:20.12Z"},
        {1700000000, 1, "2023-11-14T22:13:20.000000001Z"},
        {1700000000, 999999999, "2023-11-14T22:13:20.999999999Z"},
        {951782400, 0, "2000-02-29T00:00:00Z"},
        {951868800, 0, "2000-03-01T00:00:00Z"},
        {-2203891200, 0, "1900-03-01T00:00:00Z"},
        {-1, 0, "1969-12-31T23:59:59Z"},
        {-62167219200, 0, "0000-01-01T00:00:00Z"},
        {253402300799, 0, "9999-12-31T23:59:59Z"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(formatar_instante(c.segundos, c.nanos), c.esperado) << c.segundos << "." << c.nanos;
    EXPECT_EQ(formatar_instante(kAgora), "2023-11-14T22:13:20.5Z");
    // The moment is -0.75 s, which has to be split by rounding down: second -1 plus 250000000 ns.
    // Rounding toward zero would give second 0 and a negative fraction.
    EXPECT_EQ(formatar_instante(Agora(seconds(-1) + nanoseconds(250000000))), "1969-12-31T23:59:59.25Z");
}

// A page time counts only when it is a JSON integer within years 0 to 9999; anything else falls
// back to the current moment, recognizable here by its ".5".
TEST(Instante, HoraDaPagina) {
    const std::string agora = "2023-11-14T22:13:20.5Z";
    struct Caso {
        std::optional<const char*> t;  // JSON text of `t`; nullopt: missing
        std::string esperado;
    };
    // The last rows guard the integer conversion. 18446744073709551615 fits only an unsigned
    // 64-bit value and would wrap to -1, a valid time in 1969, if read as signed without a check;
    // 99999999999999999999 fits no 64-bit integer and is parsed as floating point. 1700000000.0 is
    // refused for its type, although its value is whole.
    const Caso casos[] = {
        {"1700000000", "2023-11-14T22:13:20Z"},
        {"0", "1970-01-01T00:00:00Z"},
        {"-62167219200", "0000-01-01T00:00:00Z"},
        {"253402300799", "9999-12-31T23:59:59Z"},
        {"1700000000.5", agora},
        {"1700000000.0", agora},
        {"1e9", agora},
        {"\"1700000000\"", agora},
        {"true", agora},
        {"null", agora},
        {std::nullopt, agora},
        {"-62167219201", agora},
        {"253402300800", agora},
        {"9223372036854775807", agora},
        {"-9223372036854775808", agora},
        {"18446744073709551615", agora},
        {"99999999999999999999", agora},
    };
    for (const auto& c : casos) {
        std::optional<json> t;
        // `t` stays empty for a missing field and is passed as a null pointer, which is distinct
        // from a JSON null.
        if (c.t) t = json::parse(*c.t);
        EXPECT_EQ(instante_da_pagina(t ? &*t : nullptr, kAgora), c.esperado) << c.t.value_or("(ausente)");
    }
}

// Keys are ordered by their UTF-8 bytes, not alphabetically: "B" (0x42) comes before "a" (0x61),
// "_" (0x5F) before "y", and "é", whose first byte is 0xC3, after "z". Objects inside arrays are
// sorted too.
TEST(Json, CompactoEmOrdemDeBytesEmTodoNivel) {
    auto lido = ler_json(R"( { "b" : 1, "B" : [ {"z": null, "é": 2, "a": "x"} ], "a" : {"y": true, "_": 0.5} } )");
    ASSERT_TRUE(lido);
    EXPECT_EQ(escrever_json(*lido), R"({"B":[{"a":"x","z":null,"é":2}],"a":{"_":0.5,"y":true},"b":1})");
}

// Refusal comes back as a result that tests false; an exception escaping from ler_json would fail
// this test.
TEST(Json, EntradaRecusada) {
    EXPECT_FALSE(ler_json("{"));
    EXPECT_FALSE(ler_json("nao e json"));
    EXPECT_FALSE(ler_json(""));
    EXPECT_FALSE(ler_json("\"\xff\""));  // not UTF-8
    // Nesting deep enough to exhaust the stack when written back is refused as input…
    EXPECT_FALSE(ler_json(std::string(200000, '[') + std::string(200000, ']')));
    // …while ordinary depth, and brackets inside strings, are fine.
    EXPECT_TRUE(ler_json(std::string(100, '[') + std::string(100, ']')));
    EXPECT_TRUE(ler_json("\"" + std::string(5000, '[') + "\""));
}

// Every client message kind, byte for byte.
TEST(Mensagens, TextosExatos) {
    // One object serves the whole test, so the numbered ids run on from call to call: qr-1, then
    // status-2 to status-4. Moving or adding a qr or status check shifts the numbers expected
    // after it.
    auto alcas = AlcasDoCanal::criar();
    auto traduzir = [&](const char* conta, const char* tipo, const char* dados) {
        json d = json::parse(dados);
        return textos(traduzir_evento(alcas, conta, tipo, &d, kAgora));
    };
    using V = std::vector<std::string>;
    // The expiry is the current moment plus 60 seconds, with the fraction kept: 22:13:20.5 becomes
    // 22:14:20.5.
    EXPECT_EQ(traduzir("c1", "qr", R"("2@abc,def")"),
              V{R"({"contaId":"c1","expiraEm":"2023-11-14T22:14:20.5Z","id":"qr-1","qr":"2@abc,def","tipo":"qr"})"});
    EXPECT_EQ(traduzir("c1", "autenticada", "null"),
              V{R"({"contaId":"c1","id":"status-2","motivo":null,"status":"CONECTANDO","tipo":"status"})"});
    EXPECT_EQ(traduzir("c1", "pronta", R"("5511999990000")"),
              V{R"({"contaId":"c1","id":"status-3","motivo":null,"numeroE164":"+5511999990000","status":"ATIVA","tipo":"status"})"});
    EXPECT_EQ(traduzir("c1", "logout", "null"),
              V{R"({"contaId":"c1","id":"status-4","motivo":"LOGOUT_REMOTO","status":"DESCONECTADA","tipo":"status"})"});
    // The page's `tipo` turns into `conteudo`, since `tipo` names the kind of message on the
    // channel. The page's id fills both `id` and `mensagemId`, and no counter number is used.
    EXPECT_EQ(traduzir("c1", "mensagem", R"({"id":"false_55@c.us_ABC","de":"5511988887777@c.us","tipo":"texto","texto":"Olá \"você\"","t":1700000000})"),
              V{R"({"contaId":"c1","conteudo":"texto","de":"5511988887777@c.us","id":"false_55@c.us_ABC","mensagemId":"false_55@c.us_ABC","recebidaEm":"2023-11-14T22:13:20Z","texto":"Olá \"você\"","tipo":"mensagem"})"});
    EXPECT_EQ(traduzir("c1", "chamada", R"({"chamadaId":"CALL1","de":"123@lid","video":true,"deGrupo":false,"t":1700000000})"),
              V{R"({"chamadaId":"CALL1","contaId":"c1","de":"123@lid","deGrupo":false,"em":"2023-11-14T22:13:20Z","id":"CALL1","tipo":"chamada","video":true})"});
    // One event fans out into a message for each id, in the order given. The level is part of the
    // new id, so "m1:entregue" differs from the id that the same message gets at another level.
    EXPECT_EQ(traduzir("c1", "confirmacao", R"({"ids":["m1","m2","m3"],"nivel":"entregue"})"),
              (V{R"({"contaId":"c1","em":"2023-11-14T22:13:20.5Z","id":"m1:entregue","mensagemId":"m1","nivel":"entregue","tipo":"confirmacao"})",
                 R"({"contaId":"c1","em":"2023-11-14T22:13:20.5Z","id":"m2:entregue","mensagemId":"m2","nivel":"entregue","tipo":"confirmacao"})",
                 R"({"contaId":"c1","em":"2023-11-14T22:13:20.5Z","id":"m3:entregue","mensagemId":"m3","nivel":"entregue","tipo":"confirmacao"})"}));
    EXPECT_EQ(escrever_json(mensagem_resposta("cmd-1", json::parse(R"({"ok":true,"mensagemId":"X","enviadoEm":"2024"})"))),
              R"({"comandoId":"cmd-1","resultado":{"enviadoEm":"2024","mensagemId":"X","ok":true},"tipo":"resposta"})");
}

// The translation table, row by row; each row starts a fresh process state (counter at 1).
TEST(Mensagens, TabelaDeTraducao) {
    struct Linha {
        const char* tipo;
        std::optional<const char*> dados;  // nullopt: no `dados` at all
        std::vector<std::string> esperado;
    };
    const std::string st_conectando = R"({"contaId":"c","id":"status-1","motivo":null,"status":"CONECTANDO","tipo":"status"})";
    const std::string st_ativa_nula = R"({"contaId":"c","id":"status-1","motivo":null,"numeroE164":null,"status":"ATIVA","tipo":"status"})";
    const std::string st_fora = R"({"contaId":"c","id":"status-1","motivo":"LOGOUT_REMOTO","status":"DESCONECTADA","tipo":"status"})";
    const std::string msg_pre = R"({"contaId":"c","conteudo":")";
    // `texto` is pasted in as raw JSON, so callers pass either a quoted string such as "oi" with
    // its quotes or a bare null.
    auto msg = [&](const char* conteudo, const char* texto, const char* quando) {
        return msg_pre + conteudo + R"(","de":"d","id":"i","mensagemId":"i","recebidaEm":")" + quando +
               R"(","texto":)" + texto + R"(,"tipo":"mensagem"})";
    };
    auto chamada = [](const char* video, const char* grupo, const char* quando) {
        return std::string(R"({"chamadaId":"k","contaId":"c","de":"d","deGrupo":)") + grupo + R"(,"em":")" +
               quando + R"(","id":"k","tipo":"chamada","video":)" + video + "}";
    };
    auto confirmacao = [](const char* id, const char* nivel) {
        return std::string(R"({"contaId":"c","em":"2023-11-14T22:13:20.5Z","id":")") + id + ":" + nivel +
               R"(","mensagemId":")" + id + R"(","nivel":")" + nivel + R"(","tipo":"confirmacao"})";
    };
    const char* agora = "2023-11-14T22:13:20.5Z";
    const char* t = "2023-11-14T22:13:20Z";
    // An event lacking a usable required field gives no message, while a bad optional field gets a
    // default. For "mensagem", `id` and `de` must be text; an unknown `tipo` such as "audio"
    // becomes "texto", and a `texto` of 7 becomes null. For "chamada", only a JSON true counts as
    // true, so "true" in quotes and 1 both give false. For "confirmacao", ids that are not text
    // are skipped one by one, but a level in the wrong case drops the whole event.
    const Linha linhas[] = {
        {"qr", R"("")", {}},
        {"qr", "null", {}},
        {"qr", "42", {}},
        {"qr", std::nullopt, {}},
        {"autenticada", "null", {st_conectando}},
        {"autenticada", std::nullopt, {st_conectando}},
        {"autenticada", R"({"x":1})", {st_conectando}},
        {"pronta", "null", {st_ativa_nula}},
        {"pronta", R"("")", {st_ativa_nula}},
        {"pronta", "5511", {st_ativa_nula}},
        {"pronta", std::nullopt, {st_ativa_nula}},
        {"motivo_saida", R"("account_locked")", {}},
        {"motivo_saida", "null", {}},
        {"logout", "null", {st_fora}},
        {"mensagem", R"({"id":"i","de":"d","tipo":"texto","texto":"oi","t":1700000000})", {msg("texto", R"("oi")", t)}},
        {"mensagem", R"({"id":"i","de":"d","tipo":"midia","texto":null,"t":1700000000})", {msg("midia", "null", t)}},
        {"mensagem", R"({"id":"i","de":"d","tipo":"outro","t":1700000000})", {msg("outro", "null", t)}},
        {"mensagem", R"({"id":"i","de":"d","tipo":"audio","texto":7,"t":1700000000.5})", {msg("texto", "null", agora)}},
        {"mensagem", R"({"id":"i","de":"d"})", {msg("texto", "null", agora)}},
        {"mensagem", R"({"id":"i"})", {}},
        {"mensagem", R"({"id":1,"de":"d"})", {}},
        {"mensagem", R"(["i","d"])", {}},
        {"mensagem", "null", {}},
        {"chamada", R"({"chamadaId":"k","de":"d","video":true,"deGrupo":true,"t":1700000000})", {chamada("true", "true", t)}},
        {"chamada", R"({"chamadaId":"k","de":"d","video":"true","deGrupo":1})", {chamada("false", "false", agora)}},
        {"chamada", R"({"chamadaId":7,"de":"d"})", {}},
        {"chamada", R"({"de":"d"})", {}},
        {"confirmacao", R"({"ids":["a",1,null,"b"],"nivel":"lida"})", {confirmacao("a", "lida"), confirmacao("b", "lida")}},
        {"confirmacao", R"({"ids":["a"],"nivel":"enviada"})", {confirmacao("a", "enviada")}},
        {"confirmacao", R"({"ids":[],"nivel":"lida"})", {}},
        {"confirmacao", R"({"ids":"a","nivel":"lida"})", {}},
        {"confirmacao", R"({"nivel":"lida"})", {}},
        {"confirmacao", R"({"ids":["a"],"nivel":"LIDA"})", {}},
        {"confirmacao", R"({"ids":["a"],"nivel":3})", {}},
        {"etapa", R"({"nome":"eventos_ligados","autenticada":false,"principalPronta":false,"modo":null})", {}},
        {"", "null", {}},
        {"outro", R"("x")", {}},
    };
    for (const auto& l : linhas) {
        // Created inside the loop because every expected status text carries "status-1"; a shared
        // object would number the second one "status-2".
        auto alcas = AlcasDoCanal::criar();
        std::optional<json> dados;
        if (l.dados) dados = json::parse(*l.dados);
        EXPECT_EQ(textos(traduzir_evento(alcas, "c", l.tipo, dados ? &*dados : nullptr, kAgora)), l.esperado)
            << l.tipo << " " << l.dados.value_or("(sem dados)");
    }
}

// The number is shared by qr and status messages and by all accounts. It advances only when a
// message that uses it is produced, so the empty qr leaves no gap between status-2 and status-3.
TEST(Mensagens, ContadorUnicoParaTiposEContas) {
    auto alcas = AlcasDoCanal::criar();
    // Returns "-" when the event yields nothing, since front() on an empty vector is undefined.
    auto id = [&](const char* conta, const char* tipo, json dados) {
        auto m = traduzir_evento(alcas, conta, tipo, &dados, kAgora);
        return m.empty() ? std::string("-") : m.front()["id"].get<std::string>();
    };
    EXPECT_EQ(id("a", "qr", "q"), "qr-1");
    EXPECT_EQ(id("a", "autenticada", nullptr), "status-2");
    EXPECT_EQ(id("b", "mensagem", json{{"id", "m"}, {"de", "d"}}), "m");  // takes no number
    EXPECT_EQ(id("b", "qr", ""), "-");                                    // nor does a dropped event
    EXPECT_EQ(id("b", "pronta", "55"), "status-3");
    EXPECT_EQ(id("a", "qr", "q2"), "qr-4");
}

// A logout event carries no reason itself; it uses the one stored by an earlier "motivo_saida" for
// the same account, so the order of the two events matters.
TEST(Mensagens, MotivoDeSaidaPorConta) {
    auto alcas = AlcasDoCanal::criar();
    auto motivo = [&](const char* conta) {
        json nada = nullptr;
        return traduzir_evento(alcas, conta, "logout", &nada, kAgora).at(0)["motivo"].get<std::string>();
    };
    // The result is discarded because this event produces no message; its whole effect is the
    // reason kept in `alcas`.
    auto saida = [&](const char* conta, json razao) { traduzir_evento(alcas, conta, "motivo_saida", &razao, kAgora); };

    EXPECT_EQ(motivo("a"), "LOGOUT_REMOTO");
    saida("a", "account_locked");
    EXPECT_EQ(motivo("a"), "BANIDO");
    EXPECT_EQ(motivo("a"), "BANIDO") << "the reason is looked up, not consumed";
    EXPECT_EQ(motivo("b"), "LOGOUT_REMOTO") << "reasons are per account";
    saida("a", nullptr);
    EXPECT_EQ(motivo("a"), "BANIDO") << "a reason that is not text changes nothing";
    // Unlike the null above, this text does replace the stored reason, and as it is not one that
    // maps to BANIDO, the next logout reports the default again.
    saida("a", "unknown");
    EXPECT_EQ(motivo("a"), "LOGOUT_REMOTO");
}

// A reply skips the event translation: the page's `id` becomes `comandoId` and `resultado` is
// passed on whatever its JSON type, with null standing in when it is absent. Without a text `id`
// nothing is queued, yet the call still returns false.
TEST(MensagemDaPagina, RespostaDeComando) {
    struct Caso {
        const char* pagina;
        // Empty when the reply is malformed and the queue must stay empty.
        std::optional<std::string> fila;
    };
    const Caso casos[] = {
        {R"({"tipo":"miru:canal-resposta","dados":{"id":"c\"1\\","resultado":{"z":[{"b":1,"a":2}],"a":null,"ok":true}}})",
         R"({"comandoId":"c\"1\\","resultado":{"a":null,"ok":true,"z":[{"a":2,"b":1}]},"tipo":"resposta"})"},
        {R"({"tipo":"miru:canal-resposta","dados":{"id":"c2"}})", R"({"comandoId":"c2","resultado":null,"tipo":"resposta"})"},
        {R"({"tipo":"miru:canal-resposta","dados":{"id":"c3","resultado":"STATUS"}})", R"({"comandoId":"c3","resultado":"STATUS","tipo":"resposta"})"},
        {R"({"tipo":"miru:canal-resposta","dados":{"id":7,"resultado":1}})", std::nullopt},
        {R"({"tipo":"miru:canal-resposta","dados":{"resultado":1}})", std::nullopt},
        {R"({"tipo":"miru:canal-resposta","dados":"c4"})", std::nullopt},
        {R"({"tipo":"miru:canal-resposta"})", std::nullopt},
    };
    for (const auto& c : casos) {
        auto alcas = AlcasDoCanal::criar();
        EXPECT_FALSE(tratar_mensagem_da_pagina(alcas, "conta", c.pagina, kAgora))
            << c.pagina << ": a reply is never broadcast";
        auto fila = esvaziar(alcas);
        if (c.fila) EXPECT_EQ(fila, std::vector<std::string>{*c.fila}) << c.pagina;
        else EXPECT_TRUE(fila.empty()) << c.pagina;
    }
}

// The return value says whether the text may also go to the pages. It is true here even for text
// that is not JSON or yields no message, so it must not be read as a sign that something was
// queued.
TEST(MensagemDaPagina, EventosVaoParaAFilaEParaAsPaginas) {
    auto alcas = AlcasDoCanal::criar();
    struct Caso {
        const char* pagina;
        std::size_t mensagens;
    };
    const Caso casos[] = {
        {"nao e json", 0},
        {R"({"dados":"x"})", 0},          // no tipo
        {R"({"tipo":5,"dados":null})", 0},
        {"[1,2]", 0},
        {R"({"tipo":"etapa","dados":{"nome":"sincronizando"}})", 0},
        {R"({"tipo":"qr","dados":"q"})", 1},
        {R"({"tipo":"confirmacao","dados":{"ids":["a","b"],"nivel":"lida"}})", 2},
        {R"({"tipo":"autenticada"})", 1},
    };
    for (const auto& c : casos) {
        EXPECT_TRUE(tratar_mensagem_da_pagina(alcas, "conta", c.pagina, kAgora)) << c.pagina;
        // Draining here both counts this case's messages and leaves the shared queue empty for the
        // next one.
        EXPECT_EQ(esvaziar(alcas).size(), c.mensagens) << c.pagina;
    }
}

// Four calls queue status-1 (b), status-2 (a), qr-3 (a) and status-4 (b). The qr does not displace
// the status of a, and the logout replaces the earlier one of b, which leaves indexes 1 and 3.
TEST(MensagemDaPagina, UltimoStatusEOTextoEnviado) {
    auto alcas = AlcasDoCanal::criar();
    tratar_mensagem_da_pagina(alcas, "b", R"({"tipo":"pronta","dados":"55"})", kAgora);
    tratar_mensagem_da_pagina(alcas, "a", R"({"tipo":"autenticada","dados":null})", kAgora);
    tratar_mensagem_da_pagina(alcas, "a", R"({"tipo":"qr","dados":"q"})", kAgora);
    tratar_mensagem_da_pagina(alcas, "b", R"({"tipo":"logout","dados":null})", kAgora);
    auto enviados = esvaziar(alcas);
    // Fatal on a mismatch, because the checks below index into the vector.
    ASSERT_EQ(enviados.size(), 4u);
    // The replay is the very text first sent, same id included, in ascending account order.
    EXPECT_EQ(alcas.estado_do_canal->ultimos_status(), (std::vector<std::string>{enviados[1], enviados[3]}));
    EXPECT_NE(enviados[3].find("\"id\":\"status-4\""), std::string::npos);
}

// Closing the queue stops delivery but not bookkeeping: the event is still translated and its
// status stored, while its text is not queued.
TEST(MensagemDaPagina, DepoisDoFechamentoDaFila) {
    auto alcas = AlcasDoCanal::criar();
    alcas.fila_de_saida->fechar();
    EXPECT_TRUE(tratar_mensagem_da_pagina(alcas, "a", R"({"tipo":"pronta","dados":null})", kAgora));
    EXPECT_EQ(alcas.fila_de_saida->tamanho(), 0u);
    EXPECT_EQ(alcas.estado_do_canal->ultimos_status().size(), 1u) << "the last status is still kept";
    // A closed queue reports the refusal through its return value, so a direct caller can tell
    // that the text was not accepted.
    EXPECT_FALSE(alcas.fila_de_saida->enfileirar("x"));
}

}  // namespace
}  // namespace miru::canal
