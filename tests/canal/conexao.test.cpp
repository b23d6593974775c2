// The channel against an in-process WebSocket server on loopback, plain and TLS.
#include "canal/canal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include <set>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "apoio/esperas.h"
#include "apoio/proxy_tcp.h"
#include "apoio/servidor_ws.h"
#include "canal/mensagens.h"
#include "comum/runtime.h"

namespace miru::canal {
namespace {

using teste::ConexaoWs;
using teste::ServidorWs;
using teste::Transporte;

// The tests compare these with whole log lines, so a change to the channel's wording has to be
// made here too.
constexpr const char* kConfigurado = "[miru][canal] configurado; conectando ao backend";
constexpr const char* kConectado = "[miru][canal] conectado ao backend";
constexpr const char* kRejeitado = "[miru][canal] token rejeitado pelo backend; entre de novo ao reabrir o app";

// A WebSocket frame as a server writes it (unmasked); `carga` may be shorter than `tamanho`
// when only the header matters.
std::string quadro(int opcode, bool fin, std::uint64_t tamanho, std::string_view carga = {}) {
    std::string q;
    // Opcode 1 with fin gives 0x81, a complete text message; opcode 0 continues a message begun by
    // an earlier frame.
    q.push_back(static_cast<char>((fin ? 0x80 : 0) | opcode));
    // Up to 125 the length fits in the second byte. A value of 126 there announces two length
    // bytes and 127 announces eight, high byte first: 16 MiB is 0x01000000, written as 127 and
    // then 00 00 00 00 01 00 00 00.
    if (tamanho < 126) {
        q.push_back(static_cast<char>(tamanho));
    } else if (tamanho <= 0xFFFF) {
        q.push_back(126);
        q.push_back(static_cast<char>(tamanho >> 8));
        q.push_back(static_cast<char>(tamanho));
    } else {
        q.push_back(127);
        for (int i = 7; i >= 0; --i) q.push_back(static_cast<char>(tamanho >> (8 * i)));
    }
    q.append(carga);
    return q;
}

// Gives each test its own log, folder, environment, back-off control and runtime. A test calls
// servidor() before iniciar(), because the address comes from the running server. Unless a test
// calls esperas.liberar(), the first back-off wait is held, so a failed attempt is not followed by
// another.
class Canal : public ::testing::Test {
protected:
    Canal() {
        // This file is there for the rejection tests to see deleted or kept. The token sent to the
        // server is the one passed to iniciar(), so the header carries tok-123 and not this text.
        teste::escrever(arquivo_do_token(), "tok-guardado\n");
        // A root bundle set on the machine that runs the tests would otherwise reach the channel.
        ambiente.remover("SSL_CERT_FILE");
    }

    std::filesystem::path arquivo_do_token() const { return pasta / "token-canal"; }

    ServidorWs& servidor(Transporte t = Transporte::simples) {
        servidor_.emplace(t);
        if (t == Transporte::tls) {
            // The bundle must be in place before the client connects, or it cannot validate a
            // certificate signed by the test CA.
            teste::escrever(pasta / "raizes.pem", servidor_->ca_pem());
            ambiente.definir("SSL_CERT_FILE", (pasta / "raizes.pem").string());
        }
        return *servidor_;
    }

    AlcasDoCanal iniciar(const std::string& token = "tok-123") {
        // The address has spaces on both sides, so tests that start here connect only if the
        // channel trims them.
        ambiente.definir("MIRU_CLIENTE_CANAL_URL", "  " + servidor_->endereco() + " ");
        return iniciar_canal(runtime.contexto(),
                             {token, pasta.caminho(),
                              [this](std::string_view texto) {
                                  // The callback runs on a runtime thread while the test reads the
                                  // list, hence the lock and the copy returned by
                                  // recebidos_agora().
                                  std::lock_guard guarda(trava);
                                  recebidos.emplace_back(texto);
                              },
                              esperas.funcao()});
    }

    std::vector<std::string> recebidos_agora() {
        std::lock_guard guarda(trava);
        return recebidos;
    }
    // True as soon as at least n messages are in, so tests compare the exact contents afterwards.
    bool receber(std::size_t n) {
        return teste::ate_que([&] { return recebidos_agora().size() >= n; });
    }

    teste::CapturaDeLog log;
    teste::PastaTemporaria pasta;
    teste::Ambiente ambiente;
    teste::Esperas esperas;
    std::mutex trava;
    std::vector<std::string> recebidos;
    std::optional<ServidorWs> servidor_;
    RuntimeAssincrono runtime{2};  // stops before the server goes away
};

class CanalPorTransporte : public Canal, public ::testing::WithParamInterface<Transporte> {};

INSTANTIATE_TEST_SUITE_P(Transportes, CanalPorTransporte,
                         ::testing::Values(Transporte::simples, Transporte::tls),
                         [](const auto& info) { return info.param == Transporte::tls ? "Tls" : "Simples"; });

TEST_P(CanalPorTransporte, AberturaEIdaEVolta) {
    auto& s = servidor(GetParam());
    auto alcas = iniciar();
    // iniciar() returns without waiting for a connection, which lets this same thread serve the
    // client's handshake here.
    ConexaoWs& c = s.aceitar();

    const auto& pedido = c.pedido();
    EXPECT_EQ(pedido.metodo, "GET");
    EXPECT_EQ(pedido.alvo, "/v1/canal-cliente");
    std::set<std::string> nomes;
    for (const auto& [nome, _] : pedido.cabecalhos) nomes.insert(nome);
    EXPECT_EQ(nomes, (std::set<std::string>{"Authorization", "Connection", "Host", "Sec-WebSocket-Key",
                                            "Sec-WebSocket-Version", "Upgrade"}))
        << "exactly the standard headers plus Authorization: no Origin, cookie, subprotocol or extension";
    EXPECT_EQ(pedido.cabecalho("Authorization"), "Bearer tok-123");
    EXPECT_EQ(pedido.cabecalho("Sec-WebSocket-Version"), "13");
    const std::string host = GetParam() == Transporte::tls ? "localhost" : "127.0.0.1";
    // The port belongs in the Host header because it is not the default one for the scheme.
    EXPECT_EQ(pedido.cabecalho("Host"), host + ":" + std::to_string(s.porta()));

    c.enviar(R"({"tipo":"comando","comandoId":"1"})");
    ASSERT_TRUE(receber(1));
    EXPECT_EQ(recebidos_agora(), std::vector<std::string>{R"({"tipo":"comando","comandoId":"1"})"});
    enfileirar(alcas, "primeira");
    enfileirar(alcas, "segunda");
    EXPECT_EQ(c.ler(), "primeira");
    EXPECT_EQ(c.ler(), "segunda");
    EXPECT_EQ(log.linhas(), (std::vector<std::string>{kConfigurado, kConectado}));
}

TEST(CanalTls, RaizesQueNaoValidamOServidor) {
    struct Caso {
        const char* nome;
        std::string raizes;  // content of the root bundle the client trusts
        std::string erro;
        bool chega_ao_servidor;
    };
    ServidorWs outro(Transporte::tls);  // its CA did not sign the server's certificate below
    const Caso casos[] = {
        {"CA desconhecida", outro.ca_pem(), "certificado do backend de emissor desconhecido", true},
        {"nenhuma raiz", "", "nenhum certificado raiz do sistema para validar o TLS", false},
    };
    for (const auto& c : casos) {
        teste::CapturaDeLog log;
        teste::PastaTemporaria pasta;
        teste::Ambiente ambiente;
        teste::Esperas esperas;
        ServidorWs servidor(Transporte::tls);
        teste::escrever(pasta / "raizes.pem", c.raizes);
        ambiente.definir("SSL_CERT_FILE", (pasta / "raizes.pem").string());
        ambiente.definir("MIRU_CLIENTE_CANAL_URL", servidor.endereco());
        {
            RuntimeAssincrono runtime{1};
            iniciar_canal(runtime.contexto(), {"tok", pasta.caminho(), {}, esperas.funcao()});
            if (c.chega_ao_servidor) {
                EXPECT_ANY_THROW(servidor.aceitar()) << "the server's TLS handshake fails too";
            }
            ASSERT_TRUE(esperas.esperar_atrasos(1)) << c.nome;
        }
        auto falhas = log.comecando_com("[miru][canal] falha ao conectar: ");
        ASSERT_EQ(falhas.size(), 1u) << c.nome;
        EXPECT_NE(falhas[0].find(c.erro), std::string::npos) << c.nome << ": " << falhas[0];
        EXPECT_FALSE(log.tem(kConectado)) << c.nome;
    }
}

TEST_F(Canal, RespostaQueNomeiaSubprotocoloFalha) {
    auto& s = servidor();
    iniciar();
    // The server's side of the handshake succeeds; it is the client that turns the answer down.
    // Its request for a back-off wait shows that it did, and the exact log shows that it did not
    // report a connection first.
    s.aceitar("chat");
    ASSERT_TRUE(esperas.esperar_atrasos(1));
    EXPECT_EQ(log.linhas(),
              (std::vector<std::string>{kConfigurado, "[miru][canal] falha ao conectar: o backend escolheu "
                                                      "um subprotocolo que nao foi pedido"}));
}

TEST_F(Canal, TokenQueNaoCabeNumCabecalho) {
    servidor();
    // A line break in the token would begin a header of its own. The test serves no handshake, so
    // the failure has to come from the client alone.
    iniciar("tok\r\nX-Injetado: sim");
    ASSERT_TRUE(esperas.esperar_atrasos(1));
    EXPECT_TRUE(log.tem("[miru][canal] falha ao conectar: token invalido para o cabecalho Authorization"));
}

TEST_F(Canal, RecusaComHttp401VoltaComEsperasCrescentes) {
    auto& s = servidor();
    esperas.liberar(6);
    iniciar();
    for (int i = 0; i < 7; ++i) EXPECT_EQ(s.recusar_com_401().cabecalho("Authorization"), "Bearer tok-123");
    ASSERT_TRUE(esperas.esperar_atrasos(7));
    EXPECT_EQ(esperas.atrasos(), (std::vector<int>{1, 2, 4, 8, 16, 30, 30}));
    auto falhas = log.comecando_com("[miru][canal] falha ao conectar: ");
    ASSERT_EQ(falhas.size(), 7u);
    EXPECT_EQ(falhas[0], "[miru][canal] falha ao conectar: o backend respondeu HTTP 401 Unauthorized em vez de abrir "
                         "o canal (token nao aceito)");
    EXPECT_TRUE(std::filesystem::exists(arquivo_do_token())) << "only a close with 1008 rejects the token";
}

TEST_F(Canal, EsperaVoltaAUmSegundoACadaConexao) {
    auto& s = servidor();
    // More waits than the test needs, so reconnecting is never held up here; the server's script
    // alone sets the pace.
    esperas.liberar(100);
    iniciar();
    s.recusar_com_401();
    s.recusar_com_401();
    s.aceitar().fechar(1000);
    s.recusar_com_401();
    s.aceitar().cortar();
    s.aceitar().derrubar();
    s.aceitar();
    ASSERT_TRUE(esperas.esperar_atrasos(6));
    // The two refusals ask for 1 and 2. The connection closed with 1000 restarts at 1, the refusal
    // after it asks for 2, and the cut and the reset each follow a successful connection, so both
    // ask for 1.
    EXPECT_EQ(esperas.atrasos(), (std::vector<int>{1, 2, 1, 2, 1, 1}));
    // A close frame or the end of the stream ends quietly; a transport error is logged.
    auto encerradas = log.comecando_com("[miru][canal] conexao encerrada: ");
    ASSERT_EQ(encerradas.size(), 1u);
    EXPECT_EQ(encerradas[0], "[miru][canal] conexao encerrada: Connection reset by peer");
    // Four calls to aceitar() give four lines. Polling is needed because the server can finish its
    // side of the last handshake before the client logs it.
    EXPECT_TRUE(teste::ate_que([&] { return log.comecando_com(kConectado).size() == 4; }));
}

TEST_F(Canal, UltimosStatusAntesDaFilaACadaConexao) {
    auto& s = servidor();
    esperas.liberar(1);
    auto alcas = iniciar();
    // Before any connection: statuses of two accounts, and other page events.
    tratar_mensagem_da_pagina(alcas, "b", R"({"tipo":"pronta","dados":"55"})");
    tratar_mensagem_da_pagina(alcas, "a", R"({"tipo":"autenticada","dados":null})");
    tratar_mensagem_da_pagina(alcas, "a", R"({"tipo":"qr","dados":"q"})");
    tratar_mensagem_da_pagina(alcas, "b", R"({"tipo":"logout","dados":null})");
    const auto status_de_a = alcas.estado_do_canal->ultimos_status().at(0);
    const auto status_de_b = alcas.estado_do_canal->ultimos_status().at(1);
    std::vector<std::string> na_fila;
    for (int i = 0; i < 4; ++i) na_fila.push_back(*alcas.fila_de_saida->tirar());
    for (const auto& t : na_fila) enfileirar(alcas, t);

    ConexaoWs& primeira = s.aceitar();
    std::vector<std::string> lidos;
    for (int i = 0; i < 6; ++i) lidos.push_back(primeira.ler().value_or("(fim)"));
    EXPECT_EQ(lidos, (std::vector<std::string>{status_de_a, status_de_b, na_fila[0], na_fila[1], na_fila[2],
                                               na_fila[3]}));
    primeira.cortar();

    // The first connection ended before the server read past the ping that followed the first
    // queued text's: only that one was confirmed, the rest follows the statuses again.
    ConexaoWs& segunda = s.aceitar();
    enfileirar(alcas, "nova");
    EXPECT_EQ(segunda.ler(), status_de_a);
    EXPECT_EQ(segunda.ler(), status_de_b);
    for (std::size_t i = 1; i < na_fila.size(); ++i) EXPECT_EQ(segunda.ler(), na_fila[i]);
    EXPECT_EQ(segunda.ler(), "nova");
}

TEST_P(CanalPorTransporte, PingRespondidoComOMesmoConteudo) {
    auto& s = servidor(GetParam());
    auto alcas = iniciar();
    ConexaoWs& c = s.aceitar();
    c.ping("abc-123");
    EXPECT_EQ(c.esperar_pong(), "abc-123");
    // An empty payload is still a pong: esperar_pong() waits for an entry in its queue, not for
    // text in it.
    c.ping("");
    EXPECT_EQ(c.esperar_pong(), "");
    enfileirar(alcas, "ainda aqui");
    // This collects the read that the first ping left pending, so it also shows that answering
    // pings did not disturb the order of messages.
    EXPECT_EQ(c.ler(), "ainda aqui");
}

TEST_F(Canal, QuadroBinario) {
    auto& s = servidor();
    auto alcas = iniciar();
    ConexaoWs& c = s.aceitar();
    // The bytes ff and fe cannot occur in UTF-8. This frame is dropped without a callback and
    // without ending the connection, so two of the three messages arrive.
    c.enviar("\xff\xfe lixo", true);
    c.enviar(R"({"tipo":"comando","de":"binario","texto":"ol\u00e1"})", true);
    c.enviar("texto", false);
    ASSERT_TRUE(receber(2));
    EXPECT_EQ(recebidos_agora(),
              (std::vector<std::string>{R"({"tipo":"comando","de":"binario","texto":"ol\u00e1"})", "texto"}));
    enfileirar(alcas, "a conexao continua");
    EXPECT_EQ(c.ler(), "a conexao continua");
    // No back-off wait was asked for, so this is still the first connection.
    EXPECT_TRUE(esperas.atrasos().empty());
    EXPECT_TRUE(log.comecando_com("[miru][canal] conexao encerrada").empty());
}

TEST_F(Canal, LimitesDeLeitura) {
    constexpr std::uint64_t kMiB = 1 << 20;
    auto& s = servidor();
    esperas.liberar(1);
    iniciar();
    // 16,777,216 bytes, exactly the largest frame the client accepts. The frames are written raw
    // so that the test decides where a message is split.
    const std::string bloco(16 * kMiB, 'a');

    ConexaoWs& primeira = s.aceitar();
    // A message of two 16 MiB frames is within both limits.
    primeira.escrever_cru(quadro(1, false, bloco.size()));
    primeira.escrever_cru(bloco);
    primeira.escrever_cru(quadro(0, true, bloco.size()));
    primeira.escrever_cru(bloco);
    ASSERT_TRUE(receber(1));
    // Both frames arrive joined as one message of 33,554,432 bytes.
    EXPECT_EQ(recebidos_agora().at(0).size(), 32 * kMiB);
    // One byte more in a frame ends the connection, before its payload is even read.
    primeira.escrever_cru(quadro(1, true, 16 * kMiB + 1));
    // No payload was sent after that header, so the client must have decided from the announced
    // length alone.
    EXPECT_FALSE(primeira.ler()) << "the client closes the connection";
    ASSERT_TRUE(esperas.esperar_atrasos(1));

    ConexaoWs& segunda = s.aceitar();
    // Four full frames make 64 MiB; the fifth frame's single byte is over the message limit.
    for (int i = 0; i < 4; ++i) {
        // The first frame has opcode 2, binary, and the others have 0, continuation. No single
        // frame here is over the frame limit; the total is what exceeds the message limit,
        // 67,108,864 bytes plus one.
        segunda.escrever_cru(quadro(i == 0 ? 2 : 0, false, bloco.size()));
        segunda.escrever_cru(bloco);
    }
    segunda.escrever_cru(quadro(0, true, 1, "b"));
    EXPECT_FALSE(segunda.ler());
    ASSERT_TRUE(esperas.esperar_atrasos(2));

    // Just the 32 MiB message was delivered; nothing of the two oversized ones reached the
    // callback.
    EXPECT_EQ(recebidos_agora().size(), 1u);
    EXPECT_EQ(log.comecando_com("[miru][canal] conexao encerrada: "),
              (std::vector<std::string>(2, "[miru][canal] conexao encerrada: The WebSocket message exceeded "
                                           "the locally configured limit")));
}

TEST_F(Canal, Fechamento1008RejeitaOTokenEParaDeVez) {
    auto& s = servidor();
    // With waits to spare, a retry after the rejection would go ahead and be recorded instead of
    // being hidden by a held wait.
    esperas.liberar(100);
    auto alcas = iniciar();
    s.aceitar().fechar(1008);
    // The closed queue is the sign that the channel has stopped. The checks below rely on the
    // token file being deleted and the line logged before it closes.
    ASSERT_TRUE(teste::ate_que([&] { return alcas.fila_de_saida->fechada(); }));
    EXPECT_FALSE(std::filesystem::exists(arquivo_do_token()));
    EXPECT_TRUE(log.tem(kRejeitado));
    EXPECT_TRUE(log.comecando_com("[miru][canal] conexao encerrada").empty());
    EXPECT_TRUE(esperas.atrasos().empty()) << "no further attempt";

    // Page events after the rejection are dropped; the last status is still kept.
    EXPECT_TRUE(tratar_mensagem_da_pagina(alcas, "a", R"({"tipo":"pronta","dados":"55"})"));
    EXPECT_EQ(alcas.fila_de_saida->tamanho(), 0u);
    EXPECT_EQ(alcas.estado_do_canal->ultimos_status().size(), 1u);
}

TEST_F(Canal, Fechamento1008SemArquivoDeToken) {
    // With nothing to delete, the rejection must still be logged and the queue closed.
    std::filesystem::remove(arquivo_do_token());
    auto& s = servidor();
    auto alcas = iniciar();
    s.aceitar().fechar(1008);
    ASSERT_TRUE(teste::ate_que([&] { return alcas.fila_de_saida->fechada(); }));
    EXPECT_TRUE(log.tem(kRejeitado));
}

// Each connection is reset while the client is in the middle of sending a large message. That
// message was taken from the queue and its send failed: it must go first after the next
// replay, and nothing else may be lost or sent twice.
TEST_P(CanalPorTransporte, QuedasSeguidasSemPerdaNemForaDeOrdem) {
    constexpr int kQuedas = 5;
    auto& s = servidor(GetParam());
    esperas.liberar(kQuedas);
    auto alcas = iniciar();
    const std::string status = R"({"contaId":"a","id":"status-1","tipo":"status"})";
    alcas.estado_do_canal->lembrar_status("a", status);

    std::vector<std::string> enviados;
    auto lote = [&](int n) {
        for (const char* antes : {"s1", "s2", "s3"}) enviados.push_back(std::string(antes) + "-" + std::to_string(n));
        enviados.push_back("grande-" + std::to_string(n) + std::string(8 << 20, '.'));
        for (const char* depois : {"t1", "t2", "t3"}) enviados.push_back(std::string(depois) + "-" + std::to_string(n));
        for (std::size_t i = enviados.size() - 7; i < enviados.size(); ++i) enfileirar(alcas, enviados[i]);
    };

    std::vector<std::string> lidos;  // each text once, in the order first read
    for (int n = 0; n <= kQuedas; ++n) {
        if (n < kQuedas) lote(n);
        ConexaoWs& c = s.aceitar();
        EXPECT_EQ(c.ler(), status) << "connection " << n;
        // Everything before this round's large message: the previous large one, re-sent, first.
        const std::size_t ate = n < kQuedas ? 7 * n + 3 : enviados.size();
        // What the last connection carried without a confirmation comes again, only at the start.
        bool novo = false;
        while (lidos.size() < ate) {
            auto m = c.ler();
            ASSERT_TRUE(m) << "connection " << n;
            if (std::find(lidos.begin(), lidos.end(), *m) != lidos.end()) {
                EXPECT_FALSE(novo) << "a text sent again after a new one, connection " << n;
                continue;
            }
            novo = true;
            lidos.push_back(*m);
        }
        if (n == kQuedas) break;
        // The large message is taken and stuck in flight: the test reads nothing more.
        ASSERT_TRUE(teste::ate_que([&] { return alcas.fila_de_saida->bytes_nao_confirmados() > (8u << 20); }));
        c.derrubar();
    }
    ASSERT_EQ(lidos.size(), enviados.size());
    for (std::size_t i = 0; i < enviados.size(); ++i)
        ASSERT_EQ(lidos[i].substr(0, 12), enviados[i].substr(0, 12)) << "message " << i;
    EXPECT_EQ(lidos, enviados);
    EXPECT_EQ(esperas.atrasos(), std::vector<int>(kQuedas, 1));
}

}  // namespace
}  // namespace miru::canal

namespace miru::canal {
namespace {

// A close frame from the backend decides how the connection ended, however the transport ends
// after it: the closing handshake completed, TCP closed (over TLS: no close_notify), TCP reset,
// or nothing at all for a while. With 1008 the token is rejected; with any other code the
// connection ends quietly and the channel connects again after 1 s.
TEST_P(CanalPorTransporte, FechamentoDecideOFimComQualquerTransporte) {
    // What the server does with the transport once its close frame is out. Only aperto_completo
    // uses the websocket's own closing handshake; the others write the frame as raw bytes.
    enum class Fim { aperto_completo, corte, derrubada, silencio };
    struct Caso {
        const char* nome;
        std::optional<std::uint16_t> codigo;
        Fim fim;
    };
    const Caso casos[] = {
        {"1008, aperto completo", 1008, Fim::aperto_completo},
        {"1008, depois corte", 1008, Fim::corte},
        {"1008, depois derrubada", 1008, Fim::derrubada},
        {"1008, depois silencio", 1008, Fim::silencio},
        {"1000, depois corte", 1000, Fim::corte},
        {"1011, depois derrubada", 1011, Fim::derrubada},
        {"4001, depois silencio", 4001, Fim::silencio},
        {"sem codigo, depois derrubada", std::nullopt, Fim::derrubada},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        teste::CapturaDeLog log;
        teste::PastaTemporaria pasta;
        teste::Ambiente ambiente;
        teste::Esperas esperas(100);
        ServidorWs servidor(GetParam());
        teste::escrever(pasta / "token-canal", "tok\n");
        if (GetParam() == Transporte::tls) {
            teste::escrever(pasta / "raizes.pem", servidor.ca_pem());
            ambiente.definir("SSL_CERT_FILE", (pasta / "raizes.pem").string());
        }
        ambiente.definir("MIRU_CLIENTE_CANAL_URL", servidor.endereco());
        const bool rejeita = caso.codigo == 1008;
        // Declared outside the runtime's block, together with the mutex, because the callback uses
        // both until the runtime is destroyed.
        std::vector<MomentoDoCanal> momentos;
        std::mutex trava;
        {
            RuntimeAssincrono runtime{1};
            ConfiguracaoDoCanal configuracao{"tok", pasta.caminho(), {}, esperas.funcao()};
            // In the silence cases the server does nothing after its frame, so the client has to
            // give up on the transport itself; a short limit keeps those cases quick.
            configuracao.prazos.fim_do_fechamento = std::chrono::milliseconds(200);
            auto alcas = iniciar_canal(runtime.contexto(), configuracao);
            // Registered before aceitar() serves the handshake, so the first connection cannot be
            // missed.
            alcas.vida->ao_mudar([&](MomentoDoCanal m, const EstadoDaConexao&) {
                std::lock_guard guarda(trava);
                momentos.push_back(m);
            });
            ConexaoWs& c = servidor.aceitar();
            switch (caso.fim) {
                // This ending dereferences the code, so a case without a code must use one of the
                // others.
                case Fim::aperto_completo: c.fechar(*caso.codigo); break;
                case Fim::corte: c.enviar_fechamento(caso.codigo); c.cortar(); break;
                // derrubar() gives written bytes time to leave before it resets, which is what
                // lets the client see the close frame first.
                case Fim::derrubada: c.enviar_fechamento(caso.codigo); c.derrubar(); break;
                case Fim::silencio: c.enviar_fechamento(caso.codigo); break;
            }
            if (rejeita) {
                ASSERT_TRUE(teste::ate_que([&] { return alcas.fila_de_saida->fechada(); }))
                    << ::testing::PrintToString(log.linhas());
                EXPECT_TRUE(alcas.vida->estado().rejeitado);
            } else {
                servidor.aceitar();  // connects again
                // The server can complete the second handshake before the client logs it, hence
                // the polling.
                ASSERT_TRUE(teste::ate_que([&] { return log.comecando_com(kConectado).size() == 2; }));
                EXPECT_EQ(esperas.atrasos(), std::vector<int>{1});
                EXPECT_FALSE(alcas.fila_de_saida->fechada());
            }
        }
        // Checked once the runtime has stopped, when neither the file nor the log can still
        // change.
        EXPECT_EQ(std::filesystem::exists(pasta / "token-canal"), !rejeita);
        if (rejeita) {
            EXPECT_EQ(log.linhas(), (std::vector<std::string>{kConfigurado, kConectado, kRejeitado}));
            EXPECT_TRUE(esperas.atrasos().empty()) << "no further attempt";
            std::lock_guard guarda(trava);
            // The rejection must be the last moment reported, with no drop announced after it.
            EXPECT_EQ(momentos.back(), MomentoDoCanal::rejeitado);
        } else {
            EXPECT_EQ(log.linhas(), (std::vector<std::string>{kConfigurado, kConectado, kConectado}));
        }
    }
}

// A text the backend refuses (it closes with 1009, too big) goes again on the next connection;
// after its second refusal it is dropped with a line giving its size and account, and the queue
// goes on behind it. A reset in the middle of it is no refusal: the text stays.
TEST_F(Canal, TextoRecusadoDuasVezesEDescartado) {
    auto& s = servidor();
    esperas.liberar(10);
    ambiente.definir("MIRU_CLIENTE_CANAL_URL", s.endereco());
    ConfiguracaoDoCanal configuracao{"tok", pasta.caminho(), {}, esperas.funcao()};
    // The server keeps its end open after the close: the client ends the connection itself
    // (a reset from the server could discard the close frame before the client read it).
    configuracao.prazos.fim_do_fechamento = std::chrono::milliseconds(200);
    auto alcas = iniciar_canal(runtime.contexto(), configuracao);
    const std::string status = R"({"contaId":"a","id":"status-1","tipo":"status"})";
    alcas.estado_do_canal->lembrar_status("a", status);
    const std::string grande = R"({"tipo":"midia","x":")" + std::string(8 << 20, '.') + R"("})";
    enfileirar(alcas, grande, "a", ClasseDoTexto::evento);
    enfileirar(alcas, "depois");

    ConexaoWs& cortada = s.aceitar();
    EXPECT_EQ(cortada.ler(), status);
    ASSERT_TRUE(teste::ate_que([&] { return cortada.disponivel() > 0; }));
    cortada.derrubar();
    for (int recusa = 0; recusa < 2; ++recusa) {
        ConexaoWs& c = s.aceitar();
        EXPECT_EQ(c.ler(), status);
        ASSERT_TRUE(teste::ate_que([&] { return c.disponivel() > 0; }));
        c.enviar_fechamento(1009);
    }
    ConexaoWs& ultima = s.aceitar();
    EXPECT_EQ(ultima.ler(), status);
    EXPECT_EQ(ultima.ler(), "depois");
    EXPECT_EQ(log.comecando_com("[miru][canal] mensagem descartada"),
              std::vector<std::string>{"[miru][canal] mensagem descartada apos duas recusas do backend: " +
                                       std::to_string(grande.size()) + " bytes, conta a"});
}

// The socket options notice a connection whose path stopped carrying anything: the proxy in
// between stops forwarding and reading, the client's unacknowledged text runs out the time
// limit, and the channel connects again (through the proxy, which forwards new connections).
TEST_F(Canal, ConexaoCongeladaPercebidaPeloSoquete) {
#ifdef _WIN32
    {
        asio::io_context io;
        asio::ip::tcp::socket sonda(io, asio::ip::tcp::v4());
        boost::system::error_code recusada;
        // Tried on a throwaway socket first. Where the system refuses the option, the client has
        // no such limit to run out, so the test is skipped.
        sonda.set_option(asio::detail::socket_option::integer<IPPROTO_TCP, 5>(1), recusada);  // TCP_MAXRT
        if (recusada)
            GTEST_SKIP() << "este sistema recusa TCP_MAXRT (" << recusada.message()
                         << "); so o Windows de verdade mostra este caso";
    }
#endif
    auto& s = servidor();
    teste::ProxyTcp proxy(s.porta());
    esperas.liberar(1);
    // Set here instead of through iniciar(), which would point the client straight at the server
    // and past the proxy.
    ambiente.definir("MIRU_CLIENTE_CANAL_URL", "ws://127.0.0.1:" + std::to_string(proxy.porta()) + "/v1/canal-cliente");
    ConfiguracaoDoCanal configuracao{"tok", pasta.caminho(), {}, esperas.funcao()};
    // With limits of 1.5 s or less, the frozen connection is given up well within the 30 s that
    // aceitar() waits for the next client.
    configuracao.prazos = {std::chrono::seconds(1), std::chrono::seconds(1), std::chrono::milliseconds(1500),
                           std::chrono::milliseconds(200)};
    auto alcas = iniciar_canal(runtime.contexto(), configuracao);
    ConexaoWs& primeira = s.aceitar();
    enfileirar(alcas, "antes");
    // Shows that the path through the proxy works before it is frozen.
    EXPECT_EQ(primeira.ler(), "antes");

    proxy.congelar();
    // 4 MiB is far more than the frozen proxy's small receive buffer takes in, so part of it stays
    // unacknowledged at the client.
    enfileirar(alcas, std::string(4 << 20, 'x'));
    s.aceitar();  // only once the frozen connection has been given up
    const auto encerradas = log.comecando_com("[miru][canal] conexao encerrada: ");
    ASSERT_EQ(encerradas.size(), 1u) << ::testing::PrintToString(log.linhas());
    // The expected text is taken from the error code because its wording differs between systems.
    EXPECT_EQ(encerradas[0], "[miru][canal] conexao encerrada: " +
                                 boost::system::error_code(asio::error::timed_out).message());
}

// A reconnect request (the machine woke up, the network changed) drops a live connection, cuts
// a back-off wait short and connects at once, with one line saying why.
TEST_F(Canal, ReconectarAgora) {
    auto& s = servidor();
    auto alcas = iniciar();
    std::vector<std::pair<MomentoDoCanal, bool>> momentos;
    alcas.vida->ao_mudar([&](MomentoDoCanal m, const EstadoDaConexao& e) {
        std::lock_guard guarda(trava);
        momentos.emplace_back(m, e.conectado);
    });
    s.aceitar();
    ASSERT_TRUE(teste::ate_que([&] { return alcas.vida->estado().conectado; }));
    const auto desde = alcas.vida->estado().desde;
    ASSERT_TRUE(desde);

    alcas.vida->reconectar_agora();
    s.recusar_com_401();  // the new attempt, at once; it fails and waits (held by the test)
    ASSERT_TRUE(esperas.esperar_atrasos(1));
    alcas.vida->reconectar_agora();
    s.aceitar();  // the wait was never released
    ASSERT_TRUE(teste::ate_que([&] { return alcas.vida->estado().conectado; }));
    EXPECT_EQ(esperas.atrasos(), std::vector<int>{1});
    EXPECT_GE(*alcas.vida->estado().desde, *desde);

    const std::string reconectando = "[miru][canal] reconectando: a rede mudou ou o computador voltou da suspensao";
    EXPECT_EQ(log.linhas(),
              (std::vector<std::string>{kConfigurado, kConectado, reconectando,
                                        "[miru][canal] falha ao conectar: o backend respondeu HTTP 401 Unauthorized "
                                        "em vez de abrir o canal (token nao aceito)",
                                        reconectando, kConectado}));
    std::lock_guard guarda(trava);
    EXPECT_EQ(momentos, (std::vector<std::pair<MomentoDoCanal, bool>>{
                            {MomentoDoCanal::conectado, true}, {MomentoDoCanal::caiu, false},
                            {MomentoDoCanal::conectado, true}}));
}

// A network change or a wake-up asks the backend for a pong first: a healthy connection stays,
// however many signals came at once; a silent one is replaced.
TEST_F(Canal, VerificarAgoraSoDerrubaQuemNaoResponde) {
    auto& s = servidor();
    ambiente.definir("MIRU_CLIENTE_CANAL_URL", s.endereco());
    ConfiguracaoDoCanal configuracao{"tok", pasta.caminho(), {}, esperas.funcao()};
    configuracao.prazos.resposta_ao_ping = std::chrono::milliseconds(300);
    auto alcas = iniciar_canal(runtime.contexto(), configuracao);
    ConexaoWs& conexao = s.aceitar();
    ASSERT_TRUE(teste::ate_que([&] { return alcas.vida->estado().conectado; }));
    const auto desde = alcas.vida->estado().desde;

    conexao.ping("o servidor le");  // from here on a read is going: the client's pings get pongs
    conexao.esperar_pong();
    for (int i = 0; i < 5; ++i) alcas.vida->verificar_agora();
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    EXPECT_TRUE(alcas.vida->estado().conectado);
    EXPECT_EQ(alcas.vida->estado().desde, desde);
    enfileirar(alcas, "na mesma conexao");
    EXPECT_EQ(conexao.ler(), "na mesma conexao");

    // Nobody reads on the server any more: the ping goes unanswered.
    alcas.vida->verificar_agora();
    s.aceitar();
    EXPECT_TRUE(log.esperar("[miru][canal] sem pong do backend em 300 ms"));
    EXPECT_EQ(log.comecando_com("[miru][canal] sem pong").size(), 1u);
    EXPECT_TRUE(log.esperar("[miru][canal] reconectando: a rede mudou ou o computador voltou da suspensao"));
    EXPECT_TRUE(esperas.atrasos().empty());  // at once, no back-off
}

}  // namespace
}  // namespace miru::canal
