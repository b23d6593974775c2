// The channel: who gets in, revocation with 1008, commands from the control endpoint and the
// replies that come back, and the log of what the client sent.
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <utility>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "apoio/simulador.h"
#include "canal/canal.h"
#include "canal/estado_do_canal.h"
#include "comum/runtime.h"

namespace miru::teste {
namespace {

// Fixture whose helpers go through the simulator's HTTP control endpoints, so a test sees what the
// server has recorded and not what a socket has merely sent. The tests open the sockets
// themselves, which lets one test hold several channels.
class Canal : public Simulador {
protected:
    std::string bearer(const std::string& token) { return "Bearer " + token; }
    RespostaHttp comando(const json& corpo) { return cliente().post("/dev/comandos", corpo); }
    // The query is appended as it stands, so callers join filters with "&". Sequence numbers start
    // at 1 and desde is exclusive: desde=0 asks for the whole log, desde=1 leaves out the first
    // message.
    json mensagens(const std::string& consulta = "desde=0") {
        return cliente().get("/dev/mensagens?" + consulta).json_do_corpo();
    }
    std::size_t conexoes() { return cliente().get("/dev/conexoes").json_do_corpo()["itens"].size(); }
};

TEST_F(Canal, SoEntraQuemTemTokenValido) {
    const auto token = token_de_canal();
    struct Caso {
        const char* nome;
        std::optional<std::string> autorizacao;
        std::string alvo;
        std::string host;
        // In each row exactly one of recusa and fecha is set.
        std::optional<unsigned> recusa;      // answered without upgrading
        std::optional<std::uint16_t> fecha;  // upgraded, then closed with this code
    };
    // The path and host rows carry a valid token, so their 404 and 403 can only come from the path
    // and the host. The token is issued once, before the loop, and used again for the valid
    // connection at the end.
    const Caso casos[] = {
        {"sem Authorization", std::nullopt, "/v1/canal-cliente", "127.0.0.1", 401, std::nullopt},
        {"outro esquema", "Basic dmVyYTpz", "/v1/canal-cliente", "127.0.0.1", 401, std::nullopt},
        {"outro caminho", bearer(token), "/v1/outro", "127.0.0.1", 404, std::nullopt},
        {"host de fora", bearer(token), "/v1/canal-cliente", "evil.example", 403, std::nullopt},
        // A token the backend never gave is rejected as the client understands rejection.
        {"token desconhecido", bearer("inventado"), "/v1/canal-cliente", "127.0.0.1", std::nullopt, 1008},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ClienteWs ws(porta(), caso.autorizacao, caso.alvo, caso.host);
        // Both sides are optionals: in the last row nullopt means that the upgrade went through
        // and the rejection is still to come.
        EXPECT_EQ(ws.recusa(), caso.recusa);
        if (caso.fecha) {
            // The read comes first: nullopt means the channel ended without delivering a message,
            // and the close code is checked after that.
            EXPECT_EQ(ws.ler(), std::nullopt);
            EXPECT_EQ(ws.fechamento(), caso.fecha);
        }
    }
    // A refused or closed connection leaves the server's list once the server has seen it go.
    EXPECT_TRUE(ate_que([&] { return conexoes() == 0u; }));

    // Opened after the list has emptied, so the count of 1 awaited below can only be this channel.
    ClienteWs valido(porta(), bearer(token));
    ASSERT_TRUE(valido.aberto());
    ASSERT_TRUE(ate_que([&] { return conexoes() == 1u; }));
    auto lista = cliente().get("/dev/conexoes").json_do_corpo()["itens"];
    ASSERT_EQ(lista.size(), 1u);
    // The handshake carries just the token, so the user and the label shown here come from what
    // the server stored when it issued the token.
    EXPECT_EQ(lista[0]["usuarioId"], "usr-vera");
    EXPECT_EQ(lista[0]["rotulo"], "PC-TESTE");
}

TEST_F(Canal, RevogarFechaOCanalAbertoCom1008EBarraOsProximos) {
    const auto token = token_de_canal();
    const auto outro = token_de_canal("sofia@aurora.demo");
    ClienteWs ws(porta(), bearer(token));
    ClienteWs de_outra(porta(), bearer(outro));
    ASSERT_TRUE(ws.aberto() && de_outra.aberto());
    // The server lists a channel once it has finished taking it in, a moment after the upgrade.
    ASSERT_TRUE(ate_que([&] { return conexoes() == 2u; }));

    // revogados counts tokens and fechadas counts open channels. The whole object is compared, so
    // an extra member in the answer would fail too.
    auto revogado = cliente().post("/dev/revogar", {{"token", token}});
    ASSERT_EQ(revogado.status, 200u) << revogado.corpo;
    EXPECT_EQ(revogado.json_do_corpo(), json({{"revogados", 1}, {"fechadas", 1}}));
    EXPECT_EQ(ws.ler(), std::nullopt);
    EXPECT_EQ(ws.fechamento(), 1008);

    // A revoked token gets the same treatment as an unknown one: the upgrade succeeds and the
    // close with 1008 follows, not an HTTP 401.
    ClienteWs de_novo(porta(), bearer(token));
    EXPECT_EQ(de_novo.ler(), std::nullopt);
    EXPECT_EQ(de_novo.fechamento(), 1008);

    // Sofia's channel was not touched; revoking by e-mail reaches all of hers.
    EXPECT_TRUE(ate_que([&] { return conexoes() == 1u; }));
    // The wait for a count of 1 has shown that ws and de_novo are gone, so the one channel closed
    // here is de_outra.
    EXPECT_EQ(cliente().post("/dev/revogar", {{"email", "sofia@aurora.demo"}}).json_do_corpo()["fechadas"], 1);
    EXPECT_EQ(de_outra.ler(), std::nullopt);
    EXPECT_EQ(de_outra.fechamento(), 1008);
    EXPECT_EQ(cliente().post("/dev/revogar", {{"token", "inventado"}}).status, 404u);
}

// Follows one command through the whole cycle: posted to the control endpoint, read from the
// socket, answered on the socket, and read back by its id.
TEST_F(Canal, ComandoDoControleChegaERespostaVolta) {
    ClienteWs ws(porta(), bearer(token_de_canal()));
    ASSERT_TRUE(ws.aberto());
    // A command posted before the channel is listed could be answered 409, as it is when no
    // channel is open.
    ASSERT_TRUE(ate_que([&] { return conexoes() == 1u; }));

    auto enviado = comando({{"contaId", "conta-norte-1"}, {"metodo", "enviarTexto"},
                            {"carga", {{"destino", "5511999990000"}, {"texto", "Olá"}}}});
    ASSERT_EQ(enviado.status, 201u) << enviado.corpo;
    // The request named no comandoId, so the server made one. It is needed to build the expected
    // text and to tie the reply to the command.
    const std::string id = enviado.json_do_corpo()["comandoId"];
    EXPECT_EQ(enviado.json_do_corpo()["conexoes"], json({1}));

    // Compact, members in byte order: what a backend sends.
    EXPECT_EQ(ws.ler(), R"({"carga":{"destino":"5511999990000","texto":"Olá"},"comandoId":")" + id +
                            R"(","contaId":"conta-norte-1","metodo":"enviarTexto","tipo":"comando"})");
    // Read before the reply is sent, to show that delivery alone does not mark a command as
    // answered.
    auto pendente = cliente().get("/dev/comandos/" + id).json_do_corpo();
    EXPECT_EQ(pendente["respondido"], false);

    // A reader waiting for the reply is answered as soon as it arrives.
    auto espera = std::async(std::launch::async, [&] { return cliente().get("/dev/comandos/" + id + "?esperar=10000"); });
    // The waiting GET may reach the server before or after this reply. Either way it gets the same
    // answer, because the command can still be read by id once it has been answered.
    ws.enviar(R"({"comandoId":")" + id + R"(","resultado":{"enviadoEm":"2025-06-01T12:00:01Z","mensagemId":"m1","ok":true},"tipo":"resposta"})");
    auto respondido = espera.get().json_do_corpo();
    EXPECT_EQ(respondido["respondido"], true);
    EXPECT_EQ(respondido["resultado"], json({{"enviadoEm", "2025-06-01T12:00:01Z"}, {"mensagemId", "m1"}, {"ok", true}}));
    // The reply named neither the method nor the account, so both come from the command kept under
    // this id.
    EXPECT_EQ(respondido["metodo"], "enviarTexto");
    EXPECT_EQ(respondido["contaId"], "conta-norte-1");
}

// A carga that is absent stays absent and one that is null is sent as null, and the caller's own
// comandoId replaces the generated one.
TEST_F(Canal, CargaAusenteNulaEIdDoChamadorPassamComoVieram) {
    ClienteWs ws(porta(), bearer(token_de_canal()));
    ASSERT_TRUE(ws.aberto());
    ASSERT_TRUE(ate_que([&] { return conexoes() == 1u; }));  // the upgrade ends before the listing
    // The id holds quotes and a backslash, so it must survive JSON escaping on the socket and
    // percent-encoding in the path read at the end.
    ASSERT_EQ(comando({{"contaId", "c"}, {"metodo", "statusSessao"}, {"comandoId", "id \"com\" \\ aspas"}}).status, 201u);
    EXPECT_EQ(ws.ler(), R"({"comandoId":"id \"com\" \\ aspas","contaId":"c","metodo":"statusSessao","tipo":"comando"})");
    ASSERT_EQ(comando({{"contaId", "c"}, {"metodo", "fecharSessao"}, {"carga", nullptr}, {"comandoId", "k"}}).status, 201u);
    EXPECT_EQ(ws.ler(), R"({"carga":null,"comandoId":"k","contaId":"c","metodo":"fecharSessao","tipo":"comando"})");
    // %20, %22 and %5C are the space, the quote and the backslash; once decoded, the path segment
    // equals the id posted above.
    EXPECT_TRUE(cliente().get("/dev/comandos/id%20%22com%22%20%5C%20aspas").json_do_corpo().is_object());
}

TEST_F(Canal, PedidosDeComandoRuinsOuSemCanal) {
    struct Caso {
        json corpo;
        unsigned status;
        const char* codigo;
    };
    // No channel is open in this test. The first row is well formed and fails for that reason
    // alone; the others get 400 in the same situation, so the fields are checked before a channel
    // is looked for. A comandoId must be text and a conexao must be a number.
    const Caso casos[] = {
        {{{"contaId", "c"}, {"metodo", "statusSessao"}}, 409, "SEM_CANAL"},
        {{{"metodo", "statusSessao"}}, 400, "REQUISICAO_INVALIDA"},
        {{{"contaId", "c"}}, 400, "REQUISICAO_INVALIDA"},
        {{{"contaId", "c"}, {"metodo", "m"}, {"comandoId", 5}}, 400, "REQUISICAO_INVALIDA"},
        {{{"contaId", "c"}, {"metodo", "m"}, {"conexao", "1"}}, 400, "REQUISICAO_INVALIDA"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.corpo.dump());
        auto resposta = comando(caso.corpo);
        EXPECT_EQ(resposta.status, caso.status) << resposta.corpo;
        EXPECT_EQ(resposta.json_do_corpo()["codigo"], caso.codigo);
    }
    // A form post (what another site's page can send without asking) is refused.
    auto formulario = cliente().pedir("POST", "/dev/comandos", std::nullopt,
                                      {{"Content-Type", "text/plain"}});
    // The request has no body, yet the answer is 415 and not the 400 given for missing fields: the
    // content type is judged first.
    EXPECT_EQ(formulario.status, 415u);
    EXPECT_EQ(cliente().get("/dev/comandos/nao-existe").status, 404u);
}

TEST_F(Canal, ComandoVaiParaAConexaoQueFalaPelaConta) {
    // The opening order matters: the checks below take primeira as connection 1 and segunda as
    // connection 2.
    ClienteWs primeira(porta(), bearer(token_de_canal()));
    ClienteWs segunda(porta(), bearer(token_de_canal("sofia@aurora.demo")));
    ASSERT_TRUE(ate_que([&] { return conexoes() == 2u; }));
    // This status message is what ties conta-norte-2 to the second channel.
    segunda.enviar(R"({"contaId":"conta-norte-2","id":"status-1","motivo":null,"numeroE164":"+5511987650002","status":"ATIVA","tipo":"status"})");
    // Without this wait the command could overtake the status message and go to both channels,
    // like the one for "nova" below.
    ASSERT_EQ(mensagens("tipo=status&esperar=10000")["itens"].size(), 1u);  // the server has read it

    ASSERT_EQ(comando({{"contaId", "conta-norte-2"}, {"metodo", "statusSessao"}, {"comandoId", "a"}}).json_do_corpo()["conexoes"],
              json({2}));
    EXPECT_EQ(json::parse(*segunda.ler())["comandoId"], "a");
    // An account nobody spoke about goes to every open channel; a chosen one to that one only.
    EXPECT_EQ(comando({{"contaId", "nova"}, {"metodo", "abrirSessao"}, {"comandoId", "b"}}).json_do_corpo()["conexoes"],
              json({1, 2}));
    // "b" is the first thing primeira reads, which also proves that "a" was not sent to it.
    EXPECT_EQ(json::parse(*primeira.ler())["comandoId"], "b");
    EXPECT_EQ(json::parse(*segunda.ler())["comandoId"], "b");
    EXPECT_EQ(comando({{"contaId", "nova"}, {"metodo", "m"}, {"comandoId", "c"}, {"conexao", 1}}).json_do_corpo()["conexoes"],
              json({1}));
    EXPECT_EQ(json::parse(*primeira.ler())["comandoId"], "c");
    // A connection number that does not exist gives 409, the same status as having no channel at
    // all.
    EXPECT_EQ(comando({{"contaId", "nova"}, {"metodo", "m"}, {"conexao", 9}}).status, 409u);
}

TEST_F(Canal, GuardaERegistraCadaMensagemRecebida) {
    ClienteWs ws(porta(), bearer(token_de_canal()));
    const std::string qr = R"({"contaId":"conta-norte-1","expiraEm":"2025-06-01T12:01:00Z","id":"qr-1","qr":"2@abc","tipo":"qr"})";
    // Neither JSON nor a single line: the log must write its line break as a backslash and an n to
    // keep one message on one line.
    const std::string quebrada = "nao e json\nsegunda linha";
    {
        // Every message is one line on stderr.
        testing::internal::CaptureStderr();
        ws.enviar(qr);
        ws.enviar(quebrada);
        // desde=1 skips the first message, so this waits until the second is stored. The captured
        // log is read after that and should hold both lines.
        ASSERT_EQ(mensagens("desde=1&esperar=10000")["itens"].size(), 1u);
        const auto log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("[backend-dev][canal] c1 <- " + qr + "\n"), std::string::npos) << log;
        EXPECT_NE(log.find("[backend-dev][canal] c1 <- nao e json\\nsegunda linha\n"), std::string::npos) << log;
    }
    auto todas = mensagens();
    EXPECT_EQ(todas["ultimo"], 2);
    EXPECT_EQ(todas["itens"][0]["seq"], 1);
    EXPECT_EQ(todas["itens"][0]["conexao"], 1);
    EXPECT_EQ(todas["itens"][0]["usuarioId"], "usr-vera");
    // The time is the simulator's clock at its starting value, not one taken from the message.
    EXPECT_EQ(todas["itens"][0]["recebidaEm"], "2025-06-01T12:00:00Z");
    EXPECT_EQ(todas["itens"][0]["mensagem"], json::parse(qr));
    // Text that does not parse is kept as it came, with mensagem null, and still takes a sequence
    // number.
    EXPECT_EQ(todas["itens"][1]["texto"], quebrada);
    EXPECT_EQ(todas["itens"][1]["mensagem"], nullptr);

    EXPECT_EQ(mensagens("desde=1")["itens"].size(), 1u);
    EXPECT_EQ(mensagens("tipo=qr&contaId=conta-norte-1")["itens"].size(), 1u);
    EXPECT_EQ(mensagens("contaId=outra")["itens"].size(), 0u);
    // Nothing newer: an empty list at once, or after the wait asked for.
    EXPECT_EQ(mensagens("desde=2")["itens"].size(), 0u);
    auto espera = std::async(std::launch::async, [&] { return mensagens("desde=2&esperar=10000"); });
    // Whether the reader is already waiting or arrives later, this message is the first one after
    // 2, so both orders give seq 3.
    ws.enviar(R"({"tipo":"chamada"})");
    EXPECT_EQ(espera.get()["itens"][0]["seq"], 3);
}

// The client resends what it had no confirmation for: a text seen again by its kind and id is
// kept once and counted; statuses, which the client replays on every connection, are not.
TEST_F(Canal, DuplicadosPeloIdGuardadosUmaVezEContados) {
    ClienteWs ws(porta(), bearer(token_de_canal()));
    const std::string mensagem = R"({"contaId":"a","conteudo":"texto","de":"x@c.us","id":"m1","mensagemId":"m1","recebidaEm":"2025-06-01T12:00:00Z","texto":"oi","tipo":"mensagem"})";
    const std::string resposta = R"({"comandoId":"k1","resultado":null,"tipo":"resposta"})";
    const std::string status = R"({"contaId":"a","id":"status-1","motivo":null,"status":"CONECTANDO","tipo":"status"})";
    const std::string confirmacao = R"({"contaId":"a","em":"2025-06-01T12:00:00Z","id":"m9:lida","mensagemId":"m9","nivel":"lida","tipo":"confirmacao"})";
    // The same id from another number is another text: ids are each page's own.
    const std::string de_outro_numero = R"({"contaId":"b","em":"2025-06-01T12:00:00Z","id":"m9:lida","mensagemId":"m9","nivel":"lida","tipo":"confirmacao"})";
    for (const auto* texto : {&mensagem, &resposta, &status, &confirmacao, &de_outro_numero, &mensagem, &resposta,
                              &status, &confirmacao, &de_outro_numero})
        ws.enviar(*texto);
    ws.enviar(R"({"tipo":"fim","id":"f"})");
    json todas;
    ASSERT_TRUE(ate_que([&] {
        todas = mensagens();
        return !todas["itens"].empty() && todas["itens"].back()["mensagem"]["tipo"] == "fim";
    }));
    std::vector<std::string> tipos;
    for (const auto& item : todas["itens"]) tipos.push_back(item["mensagem"]["tipo"]);
    EXPECT_EQ(tipos, (std::vector<std::string>{"mensagem", "resposta", "status", "confirmacao", "confirmacao", "status",
                                               "fim"}));
    EXPECT_EQ(todas["duplicados"], 4);
}

// The host's own channel against the simulator: it connects with its token, receives a command,
// and when the token is revoked it stops and deletes the stored token, as it does with the real
// backend.
TEST_F(Canal, OCanalDoClienteFalaComOSimulador) {
    PastaTemporaria pasta;
    Ambiente ambiente;
    // Set before iniciar_canal, so the simulator's address is in place when the client starts.
    ambiente.definir("MIRU_CLIENTE_CANAL_URL", "ws://127.0.0.1:" + std::to_string(porta()) + "/v1/canal-cliente");
    const auto token = token_de_canal();
    escrever(pasta / "token-canal", token);

    // Declared before the runtime, so it is destroyed after it: the callback holds a reference to
    // this promise.
    std::promise<std::string> recebido;
    RuntimeAssincrono runtime(1);
    canal::ConfiguracaoDoCanal configuracao;
    configuracao.token = token;
    configuracao.pasta_de_dados = pasta.caminho();
    // A promise accepts one value and throws on a second, so the exchange lets just the first
    // message through. The text is copied because the view need not outlive the call.
    configuracao.ao_receber = [&recebido, primeiro = true](std::string_view texto) mutable {
        if (std::exchange(primeiro, false)) recebido.set_value(std::string(texto));
    };
    auto alcas = canal::iniciar_canal(runtime.contexto(), std::move(configuracao));

    // The client's first message tells the server which account it holds.
    canal::enfileirar(alcas, R"({"contaId":"conta-norte-1","id":"status-1","motivo":null,"status":"CONECTANDO","tipo":"status"})");
    // Waiting for the status also proves that the channel is up before the command is posted.
    auto status = cliente().get("/dev/mensagens?tipo=status&esperar=10000").json_do_corpo();
    ASSERT_EQ(status["itens"].size(), 1u);
    EXPECT_EQ(status["itens"][0]["mensagem"]["status"], "CONECTANDO");

    ASSERT_EQ(comando({{"contaId", "conta-norte-1"}, {"metodo", "statusSessao"}, {"comandoId", "cmd-1"}}).status, 201u);
    // Taking the future after the command is fine, since the promise keeps a value that was set
    // earlier.
    auto futuro = recebido.get_future();
    ASSERT_EQ(futuro.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(json::parse(futuro.get())["comandoId"], "cmd-1");

    ASSERT_EQ(cliente().post("/dev/revogar", {{"token", token}}).json_do_corpo()["fechadas"], 1);
    // The client reacts to the close on the runtime's thread, so the file is polled for up to 500
    // x 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && std::filesystem::exists(pasta / "token-canal"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(std::filesystem::exists(pasta / "token-canal"));
    EXPECT_TRUE(alcas.fila_de_saida->fechada());
}

}  // namespace
}  // namespace miru::teste
