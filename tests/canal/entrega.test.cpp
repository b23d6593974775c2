// Delivery through the channel: a text counts as delivered only once a pong confirms it; what a
// connection left unconfirmed opens the next one; a backlog goes at the pace of the window; the
// store keeps the queue across a crash, for the same person only; an ending process drains.
#include "canal/canal.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <deque>
#include <thread>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "apoio/esperas.h"
#include "apoio/servidor_ws.h"
#include "armazem/banco.h"
#include "canal/fila_duravel.h"
#include "canal/mensagens.h"
#include "comum/runtime.h"

namespace miru::canal {
namespace {

using teste::ConexaoWs;
using teste::ServidorWs;

class Entrega : public ::testing::Test {
protected:
    Entrega() { ambiente.remover("SSL_CERT_FILE"); }

    ConfiguracaoDoCanal configuracao(const std::string& token = "tok") {
        ConfiguracaoDoCanal c{token, pasta.caminho(), {}, esperas.funcao()};
        c.ao_confirmar = [this](const std::vector<TextoNaFila>& textos) {
            std::lock_guard guarda(trava);
            for (const auto& t : textos) confirmados.push_back(t.texto);
        };
        return c;
    }
    AlcasDoCanal iniciar(ServidorWs& s, ConfiguracaoDoCanal c) {
        ambiente.definir("MIRU_CLIENTE_CANAL_URL", s.endereco());
        return iniciar_canal(runtime->contexto(), std::move(c));
    }
    std::vector<std::string> confirmados_agora() {
        std::lock_guard guarda(trava);
        return confirmados;
    }
    std::size_t linhas_do_armazem() {
        auto banco = armazem::Banco::abrir_na_pasta(pasta.caminho());
        EXPECT_TRUE(banco.ok());
        auto n = (*banco)->consultar("SELECT count(*) FROM fila_de_saida");
        return n ? static_cast<std::size_t>(armazem::inteiro(n->front().front())) : 0;
    }

    teste::CapturaDeLog log;
    teste::PastaTemporaria pasta;
    teste::Ambiente ambiente;
    teste::Esperas esperas{100};
    std::mutex trava;
    std::vector<std::string> confirmados;
    std::optional<RuntimeAssincrono> runtime{std::in_place, 2};
};

// Read texts are confirmed by the pong of the ping that follows them, and only then; what a
// dropped connection left unconfirmed opens the next one, after the statuses, in order.
TEST_F(Entrega, SemConfirmacaoVaiDeNovoNaProximaConexao) {
    ServidorWs s;
    auto alcas = iniciar(s, configuracao());
    const std::string status = R"({"contaId":"a","id":"status-1","tipo":"status"})";
    alcas.estado_do_canal->lembrar_status("a", status);

    ConexaoWs& primeira = s.aceitar();
    EXPECT_EQ(primeira.ler(), status);
    enfileirar(alcas, "t1");
    EXPECT_EQ(primeira.ler(), "t1");
    // Reading on past its ping confirms t1 (the server answers the ping as it reads).
    primeira.ping("p");
    EXPECT_EQ(primeira.esperar_pong(), "p");
    ASSERT_TRUE(teste::ate_que([&] { return confirmados_agora().size() == 1; }));
    EXPECT_EQ(confirmados_agora(), std::vector<std::string>{"t1"});
    EXPECT_EQ(alcas.fila_de_saida->tamanho(), 0u);

    // t2 and t3 are read, but the connection drops before the ping after t3 is. (When the
    // client's writer went idle between the two, a ping lay between them too, and reading t3
    // answered it: then t2 is confirmed and only t3 goes again.)
    enfileirar(alcas, "t2");
    enfileirar(alcas, "t3");
    EXPECT_EQ(primeira.ler(), "t2");
    EXPECT_EQ(primeira.ler(), "t3");
    EXPECT_GE(alcas.fila_de_saida->tamanho(), 1u) << "t3 was read, not confirmed";
    primeira.derrubar();

    ConexaoWs& segunda = s.aceitar();
    enfileirar(alcas, "t4");
    EXPECT_EQ(segunda.ler(), status);
    auto primeiro_reenvio = segunda.ler();
    const std::size_t reenviados = primeiro_reenvio == "t2" ? 2 : 1;
    if (reenviados == 2) {
        EXPECT_EQ(segunda.ler(), "t3");
    } else {
        EXPECT_EQ(primeiro_reenvio, "t3");
    }
    EXPECT_EQ(segunda.ler(), "t4");
    segunda.ping("q");
    EXPECT_EQ(segunda.esperar_pong(), "q");
    ASSERT_TRUE(teste::ate_que([&] { return confirmados_agora().size() == 4; }));
    EXPECT_EQ(confirmados_agora(), (std::vector<std::string>{"t1", "t2", "t3", "t4"}));
    EXPECT_TRUE(log.tem("[miru][canal] " + std::to_string(reenviados) + " textos reenviados apos a queda"));
}

// A backlog goes at the pace of the confirmations: with nobody reading, the client holds at
// most the window (plus the text that crossed it) unconfirmed.
TEST_F(Entrega, JanelaSegurasOAtraso) {
    ServidorWs s;
    auto c = configuracao();
    c.prazos.janela = 4096;
    auto alcas = iniciar(s, c);
    ConexaoWs& conexao = s.aceitar();
    const std::string texto(1000, 'x');
    for (int i = 0; i < 200; ++i) enfileirar(alcas, texto);
    ASSERT_TRUE(teste::ate_que([&] { return alcas.fila_de_saida->bytes_nao_confirmados() >= 4096; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(alcas.fila_de_saida->bytes_nao_confirmados(), 4096u + texto.size());
    EXPECT_LE(conexao.disponivel(), 4096u + 2 * texto.size()) << "more than the window was written";
    // Reading releases the rest; all 200 arrive, in order, once.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(conexao.ler(), texto) << i;
    conexao.ping("fim");
    conexao.esperar_pong();
    EXPECT_TRUE(teste::ate_que([&] { return alcas.fila_de_saida->tamanho() == 0; }));
}

// The client dies (nothing is drained, nothing flushed at exit) with texts queued while the
// backend was unreachable: the next process sends them first, after its own statuses. The
// statuses of the dead process are not replayed.
TEST_F(Entrega, FilaSobreviveAoFimDoProcesso) {
    ambiente.definir("MIRU_CLIENTE_CANAL_URL", "ws://127.0.0.1:1/v1/canal-cliente");
    {
        auto alcas = iniciar_canal(runtime->contexto(), configuracao());
        tratar_mensagem_da_pagina(alcas, "a", R"({"tipo":"pronta","dados":"55"})", {});
        for (int i = 0; i < 5; ++i)
            tratar_mensagem_da_pagina(alcas, "a",
                                      R"({"tipo":"mensagem","dados":{"id":"m)" + std::to_string(i) +
                                          R"(","de":"x@c.us","t":1700000000}})",
                                      {});
        tratar_mensagem_da_pagina(alcas, "a", R"({"tipo":"miru:canal-resposta","dados":{"id":"c1","resultado":1}})", {});
        // Past the store's batch: what a crash may lose is only the last ~100 ms.
        ASSERT_TRUE(teste::ate_que([&] { return linhas_do_armazem() == 6; }));
        runtime.reset();  // the process is gone: no drain, no final write
    }
    runtime.emplace(2);
    ServidorWs s;
    auto alcas = iniciar(s, configuracao());
    EXPECT_EQ(log.comecando_com("[miru][canal] armazem da fila com 6 textos (").size(), 1u);
    const std::string status = R"({"contaId":"b","id":"status-9","tipo":"status"})";
    alcas.estado_do_canal->lembrar_status("b", status);
    ConexaoWs& c = s.aceitar();
    EXPECT_EQ(c.ler(), status) << "only this process's statuses";
    for (int i = 0; i < 5; ++i) {
        auto m = c.ler();
        ASSERT_TRUE(m);
        EXPECT_NE(m->find(R"("id":"m)" + std::to_string(i) + "\""), std::string::npos) << *m;
    }
    EXPECT_EQ(c.ler(), R"({"comandoId":"c1","resultado":1,"tipo":"resposta"})");
    c.ping("fim");
    c.esperar_pong();
    ASSERT_TRUE(teste::ate_que([&] { return alcas.fila_de_saida->tamanho() == 0; }));
    alcas.fila_de_saida->descarregar();
    EXPECT_EQ(linhas_do_armazem(), 0u) << "confirmed rows are deleted";
}

// Texts queued under one person's token go out only under a token of that person: the same
// token, or a new login with the same e-mail; a login by someone else deletes them.
TEST_F(Entrega, TextosSoSaemComTokenDaMesmaPessoa) {
    const auto guardar = [&](const std::string& token, const std::string& texto) {
        ambiente.definir("MIRU_CLIENTE_CANAL_URL", "ws://127.0.0.1:1/v1/canal-cliente");
        runtime.emplace(2);
        auto alcas = iniciar_canal(runtime->contexto(), configuracao(token));
        enfileirar(alcas, texto);
        alcas.vida->encerrar(std::chrono::milliseconds(0));
        runtime.reset();
        alcas.fila_de_saida->descarregar();
    };
    const auto ao_conectar = [&](const std::string& token) {
        runtime.emplace(2);
        ServidorWs s;
        auto alcas = iniciar(s, configuracao(token));
        ConexaoWs& c = s.aceitar();
        enfileirar(alcas, "marca");
        std::vector<std::string> lidos;
        for (auto m = c.ler(); m && *m != "marca"; m = c.ler()) lidos.push_back(*m);
        c.ping("x");
        c.esperar_pong();
        EXPECT_TRUE(teste::ate_que([&] { return alcas.fila_de_saida->tamanho() == 0; }));
        runtime.reset();
        alcas.fila_de_saida->descarregar();
        return lidos;
    };
    ASSERT_TRUE(registrar_login_na_fila(pasta.caminho(), "tok-ana-1", "Ana@Exemplo.com ").ok());
    guardar("tok-ana-1", "de ana");
    EXPECT_TRUE(ao_conectar("tok-de-outro").empty()) << "another token, unknown person";
    // Ana signs in again (a new token): her text goes out under it.
    ASSERT_TRUE(registrar_login_na_fila(pasta.caminho(), "tok-ana-2", "ana@exemplo.com").ok());
    EXPECT_EQ(ao_conectar("tok-ana-2"), std::vector<std::string>{"de ana"});

    guardar("tok-ana-2", "de ana outra vez");
    ASSERT_TRUE(registrar_login_na_fila(pasta.caminho(), "tok-bia", "bia@exemplo.com").ok());
    EXPECT_EQ(log.comecando_com("[miru][canal] login de outra pessoa: 1 textos").size(), 1u);
    EXPECT_TRUE(ao_conectar("tok-bia").empty());
    EXPECT_TRUE(ao_conectar("tok-ana-2").empty()) << "deleted, not kept aside";
}

// The process ends: an open connection sends and confirms what the queue holds, then closes
// normally; with the backend unreachable the end does not wait.
TEST_F(Entrega, EncerrarDrenaAFila) {
    ServidorWs s;
    auto alcas = iniciar(s, configuracao());
    ConexaoWs& c = s.aceitar();
    ASSERT_TRUE(teste::ate_que([&] { return alcas.vida->estado().conectado; }));
    std::thread leitor([&] {
        std::vector<std::string> lidos;
        while (auto m = c.ler()) lidos.push_back(*m);  // reads, so pongs go back, until the close
        EXPECT_EQ(lidos.size(), 50u);
    });
    for (int i = 0; i < 50; ++i) enfileirar(alcas, "t" + std::to_string(i));
    alcas.vida->encerrar(std::chrono::seconds(3));
    EXPECT_EQ(alcas.fila_de_saida->tamanho(), 0u) << "all confirmed before the end";
    leitor.join();
    alcas.fila_de_saida->descarregar();
    EXPECT_EQ(linhas_do_armazem(), 0u);

    runtime.emplace(2);
    ambiente.definir("MIRU_CLIENTE_CANAL_URL", "ws://127.0.0.1:1/v1/canal-cliente");
    auto sem_backend = iniciar_canal(runtime->contexto(), configuracao());
    enfileirar(sem_backend, "fica guardado");
    const auto antes = std::chrono::steady_clock::now();
    sem_backend.vida->encerrar(std::chrono::seconds(3));
    EXPECT_LT(std::chrono::steady_clock::now() - antes, std::chrono::seconds(1));
    runtime.reset();
    sem_backend.fila_de_saida->descarregar();
    EXPECT_EQ(linhas_do_armazem(), 1u);
}

#ifndef _WIN32
// A process with the backend unreachable queues 500 page events and is killed with SIGKILL (no
// drain, no last write, no destructor); the next process, with the backend back, delivers all
// 500, in order, first.
TEST_F(Entrega, MortoComSigkillEntregaTudoNoProximo) {
    constexpr int kEventos = 500;
    int canal_do_filho[2];
    ASSERT_EQ(::pipe(canal_do_filho), 0);
    runtime.reset();  // no thread of this process may hold a lock across the fork
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        ::setenv("MIRU_CLIENTE_CANAL_URL", "ws://127.0.0.1:1/v1/canal-cliente", 1);
        RuntimeAssincrono rt{2};
        teste::Esperas sem_fim{1u << 30};
        auto alcas = iniciar_canal(rt.contexto(), {"tok", pasta.caminho(), {}, sem_fim.funcao()});
        for (int i = 0; i < kEventos; ++i) {
            tratar_mensagem_da_pagina(alcas, "a",
                                      R"({"tipo":"mensagem","dados":{"id":"m)" + std::to_string(i) +
                                          R"(","de":"x@c.us","t":1700000000}})",
                                      std::chrono::system_clock::now());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the last batch
        (void)!::write(canal_do_filho[1], "p", 1);
        for (;;) ::pause();
    }
    ::close(canal_do_filho[1]);
    char pronto = 0;
    ASSERT_EQ(::read(canal_do_filho[0], &pronto, 1), 1);
    ::kill(filho, SIGKILL);
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFSIGNALED(estado));

    runtime.emplace(2);
    ServidorWs s;
    auto alcas = iniciar(s, configuracao());
    ConexaoWs& c = s.aceitar();
    for (int i = 0; i < kEventos; ++i) {
        auto m = c.ler();
        ASSERT_TRUE(m) << i;
        ASSERT_NE(m->find(R"("id":"m)" + std::to_string(i) + "\""), std::string::npos) << i << ": " << *m;
    }
    c.ping("fim");
    c.esperar_pong();
    EXPECT_TRUE(teste::ate_que([&] { return alcas.fila_de_saida->tamanho() == 0; }));
}
#endif

// A TCP server that answers the opening with what the test gives it, or with nothing at all.
class ServidorCru {
public:
    explicit ServidorCru(std::optional<std::string> resposta)
        : aceitador_(io_, {asio::ip::make_address("127.0.0.1"), 0}), resposta_(std::move(resposta)) {
        fio_ = std::thread([this] { servir(); });
    }
    ~ServidorCru() {
        // A blocked accept is woken by one more connection, which it then sees as the end.
        fim_ = true;
        boost::system::error_code ec;
        asio::ip::tcp::socket despertar(io_);
        despertar.connect(aceitador_.local_endpoint(), ec);
        fio_.join();
    }
    std::string endereco() const {
        return "ws://127.0.0.1:" + std::to_string(aceitador_.local_endpoint().port()) + "/v1/canal-cliente";
    }

private:
    void servir() {
        for (;;) {
            boost::system::error_code ec;
            auto& s = soquetes_.emplace_back(io_);
            aceitador_.accept(s, ec);
            if (ec || fim_) return;
            if (!resposta_) continue;  // accepts, holds, never answers
            asio::streambuf pedido;
            asio::read_until(s, pedido, "\r\n\r\n", ec);
            asio::write(s, asio::buffer(*resposta_), ec);
            s.close(ec);
        }
    }
    asio::io_context io_;
    asio::ip::tcp::acceptor aceitador_;
    std::optional<std::string> resposta_;
    std::deque<asio::ip::tcp::socket> soquetes_;
    std::atomic<bool> fim_{false};
    std::thread fio_;
};

// A server that accepts and never answers costs one attempt, not the channel.
TEST_F(Entrega, AberturaSemRespostaTemLimite) {
    ServidorCru mudo(std::nullopt);
    ambiente.definir("MIRU_CLIENTE_CANAL_URL", mudo.endereco());
    auto c = configuracao();
    c.prazos.abertura = std::chrono::milliseconds(300);
    auto alcas = iniciar_canal(runtime->contexto(), c);
    ASSERT_TRUE(esperas.esperar_atrasos(2));
    const auto falhas = log.comecando_com("[miru][canal] falha ao conectar: ");
    ASSERT_GE(falhas.size(), 2u);
    EXPECT_EQ(falhas[0], "[miru][canal] falha ao conectar: sem resposta do backend em 300 ms (abertura do WebSocket)");
    EXPECT_EQ(esperas.atrasos().at(1), 2) << "the usual back-off";
}

// The log says why an opening was refused, so support can tell the token from the way there.
TEST_F(Entrega, RecusaDizOMotivo) {
    struct Caso {
        const char* resposta;
        const char* linha;
    };
    const Caso casos[] = {
        {"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n",
         "[miru][canal] falha ao conectar: o backend respondeu HTTP 401 Unauthorized em vez de abrir o canal (token nao aceito)"},
        {"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n",
         "[miru][canal] falha ao conectar: o backend respondeu HTTP 502 Bad Gateway em vez de abrir o canal (o intermediario nao alcancou o backend)"},
        {"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n",
         "[miru][canal] falha ao conectar: o backend respondeu HTTP 503 Service Unavailable em vez de abrir o canal (backend indisponivel)"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.resposta);
        teste::CapturaDeLog linhas;
        teste::Esperas esperas_do_caso{0};
        ServidorCru servidor(std::string(caso.resposta));
        ambiente.definir("MIRU_CLIENTE_CANAL_URL", servidor.endereco());
        RuntimeAssincrono rt{1};
        auto alcas = iniciar_canal(rt.contexto(), {"tok", std::nullopt, {}, esperas_do_caso.funcao()});
        ASSERT_TRUE(esperas_do_caso.esperar_atrasos(1));
        EXPECT_EQ(linhas.comecando_com("[miru][canal] falha ao conectar: "), std::vector<std::string>{caso.linha});
        esperas_do_caso.liberar(100);
        alcas.vida->parar();
    }
}

}  // namespace
}  // namespace miru::canal
