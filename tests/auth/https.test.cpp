// postar_json against in-process servers: the exact bytes on the wire, TCP and TLS, the trust
// checks, the answer read to the close, and the time limit.
#include "auth/https.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

#include "apoio/apoio.h"
#include "apoio_rede/rede_de_teste.h"
#include "comum/runtime.h"

namespace miru::auth {
namespace {

using teste::RespostaDeTeste;
using teste::ServidorDeTeste;

// Runs postar_json against servers started inside the test process. A test sets up a server, calls
// postar, and then compares the result with what the server recorded. TLS tests call confiar
// before postar, because the trusted roots reach the client through SSL_CERT_FILE. The runtime is
// declared last, so it is destroyed before the environment and the folder.
class Postar : public ::testing::Test {
protected:
    Resultado<RespostaBackend> postar(const std::string& base, const std::string& corpo = "{}",
                                      std::chrono::milliseconds limite = std::chrono::seconds(10)) {
        // The test thread waits here for the finished result. The lambda copies base, corpo and
        // limite, so the request does not depend on the caller's temporaries.
        return teste::esperar<Resultado<RespostaBackend>>(runtime.contexto(), [=] {
            return postar_json(base, "/v1/auth/login", corpo, limite);
        });
    }
    // Trust only this CA (or this file's content) for the test.
    void confiar(const std::string& pem) {
        // Each call reuses the name raizes.pem, so a loop can swap the roots between requests.
        ambiente.definir("SSL_CERT_FILE", teste::gravar(pasta.caminho(), "raizes.pem", pem).string());
    }

    teste::PastaTemporaria pasta;
    teste::Ambiente ambiente;
    RuntimeAssincrono runtime{2};
};

using teste::responde;

TEST_F(Postar, BytesExatosSobreTcp) {
    ServidorDeTeste servidor(responde(200, R"({"tokenCanal":"t"})"));
    const std::string corpo = R"({"email":"a@b","senha":"x"})";
    // The two trailing slashes check the joining of paths: "/api//" and "/v1/auth/login" become
    // "/api/v1/auth/login". This body has 27 bytes, so the expected header is Content-Length: 27.
    auto r = postar(servidor.base() + "/api//", corpo);
    ASSERT_TRUE(r.ok()) << r.erro();
    EXPECT_EQ(r->codigoHttp, 200);
    EXPECT_EQ(r->corpo, (nlohmann::json{{"tokenCanal", "t"}}));
    const auto pedidos = servidor.pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].bytes,
              "POST /api/v1/auth/login HTTP/1.1\r\n"
              "Host: 127.0.0.1\r\n"
              "Content-Type: application/json\r\n"
              "Content-Length: " + std::to_string(corpo.size()) + "\r\n"
              "Connection: close\r\n"
              "\r\n" + corpo);
}

// As a stock web server answers: chunked, and the connection left open after the answer. The
// token is read at the answer's end (a cutter read "not JSON" to the close).
TEST_F(Postar, RespostaEmPedacosComConexaoAberta) {
    const std::string grande(100000, 'x');
    ServidorDeTeste servidor([&](const teste::PedidoRecebido&) {
        return RespostaDeTeste{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                               "f\r\n{\"tokenCanal\":\"\r\n186a0\r\n" + grande + "\r\n2\r\n\"}\r\n0\r\n\r\n",
                               RespostaDeTeste::Fim::calar_depois, 4096};
    });
    auto r = postar(servidor.base(), "{}", std::chrono::seconds(5));
    ASSERT_TRUE(r.ok()) << r.erro();
    EXPECT_EQ(r->codigoHttp, 200);
    EXPECT_EQ(r->corpo, (nlohmann::json{{"tokenCanal", grande}}));
}

// A server whose answer never ends: refused at the cap, having read little more than it (the
// whole answer was held in memory before, 6.9 GiB in 12 s).
TEST_F(Postar, CorpoSemFimParaNoLimite) {
    asio::io_context contexto;
    asio::ip::tcp::acceptor aceitador(contexto, {asio::ip::make_address("127.0.0.1"), 0});
    std::atomic<std::size_t> enviados{0};
    std::thread servidor([&] {
        asio::ip::tcp::socket s(contexto);
        boost::system::error_code ec;
        aceitador.accept(s, ec);
        if (ec) return;
        std::array<char, 4096> pedido;
        s.read_some(asio::buffer(pedido), ec);
        asio::write(s, asio::buffer(std::string_view("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n[")), ec);
        const std::string pedaco(64 * 1024, ' ');
        while (!ec && enviados < 64u * 1024 * 1024) enviados += asio::write(s, asio::buffer(pedaco), ec);
    });
    auto r = postar("http://127.0.0.1:" + std::to_string(aceitador.local_endpoint().port()), "{}",
                    std::chrono::seconds(20));
    servidor.join();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro(), "resposta do servidor maior que 1 MiB");
    // What the server got out before the client stopped reading: the cap and the sockets' buffers.
    EXPECT_LT(enviados.load(), 16u * 1024 * 1024);
}

TEST_F(Postar, ErrosDaRespostaEDaConexao) {
    ServidorDeTeste vazia([](const teste::PedidoRecebido&) {
        return RespostaDeTeste{"", RespostaDeTeste::Fim::fechar};
    });
    auto r = postar(vazia.base());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro(), "resposta HTTP vazia");

    // A port where nobody listens: the system's text.
    asio::io_context contexto;
    std::uint16_t porta;
    {
        asio::ip::tcp::acceptor a(contexto, {asio::ip::make_address("127.0.0.1"), 0});
        porta = a.local_endpoint().port();
    }
    auto recusada = postar("http://127.0.0.1:" + std::to_string(porta));
    ASSERT_FALSE(recusada.ok());
    EXPECT_EQ(recusada.erro(), "Connection refused");

    auto endereco = postar("ftp://h");
    ASSERT_FALSE(endereco.ok());
    EXPECT_EQ(endereco.erro(), "MIRU_CLIENTE_API_URL precisa comecar com http:// ou https://");

    auto nome = postar("http://nome-que-nao-existe.invalid");
    EXPECT_FALSE(nome.ok());
}

// An IPv6 literal: the Host line keeps the brackets, the connection goes to the address (the
// resolver was given "[::1]" and found nothing).
TEST_F(Postar, LiteralIpv6) {
    asio::io_context contexto;
    boost::system::error_code ec;
    asio::ip::tcp::acceptor aceitador(contexto);
    aceitador.open(asio::ip::tcp::v6(), ec);
    if (!ec) aceitador.bind({asio::ip::make_address("::1"), 0}, ec);
    if (!ec) aceitador.listen(1, ec);
    if (ec) GTEST_SKIP() << "sem IPv6 no loopback: " << ec.message();
    std::string pedido;
    std::thread servidor([&] {
        asio::ip::tcp::socket s(contexto);
        boost::system::error_code e;
        aceitador.accept(s, e);
        if (e) return;
        std::array<char, 4096> bytes;
        pedido.assign(bytes.data(), s.read_some(asio::buffer(bytes), e));
        asio::write(s, asio::buffer(std::string_view("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}")), e);
    });
    auto r = postar("http://[::1]:" + std::to_string(aceitador.local_endpoint().port()));
    if (!r.ok()) {  // nobody came: the server still waits
        asio::ip::tcp::socket despertar(contexto);
        despertar.connect(aceitador.local_endpoint(), ec);
    }
    servidor.join();
    ASSERT_TRUE(r.ok()) << r.erro();
    EXPECT_EQ(r->codigoHttp, 200);
    EXPECT_TRUE(pedido.find("\r\nHost: [::1]\r\n") != std::string::npos) << pedido;
}

TEST_F(Postar, TlsComCadeiaValida) {
    teste::AutoridadeDeTeste ca;
    confiar(ca.certificado_pem());
    // One certificate carries both the DNS name and the IP address, so the same server can pass
    // either check.
    ServidorDeTeste servidor(responde(200, R"({"ok":1})"), ca.emitir({"localhost"}, {"127.0.0.1"}));
    // a name (resolved, SNI and name check) and an address literal (IP check, no SNI)
    for (const char* host : {"localhost", "127.0.0.1"}) {
        auto r = postar(servidor.base(host));
        ASSERT_TRUE(r.ok()) << host << ": " << r.erro();
        EXPECT_EQ(r->codigoHttp, 200);
        EXPECT_EQ(r->corpo, (nlohmann::json{{"ok", 1}}));
    }
    const auto pedidos = servidor.pedidos();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].cabecalhos.at("host"), "localhost");
}

TEST_F(Postar, TlsSemAlertaDeFechamentoGuardaAResposta) {
    teste::AutoridadeDeTeste ca;
    confiar(ca.certificado_pem());
    // The server drops the connection without the TLS close alert. The bytes already received must
    // still be parsed, and a 423 is still an ok result, because ok only means that an answer was
    // read.
    ServidorDeTeste servidor(responde(423, R"({"x":2})", RespostaDeTeste::Fim::fechar_sem_alerta),
                             ca.emitir({"localhost"}));
    auto r = postar(servidor.base("localhost"));
    ASSERT_TRUE(r.ok()) << r.erro();
    EXPECT_EQ(r->codigoHttp, 423);
    EXPECT_EQ(r->corpo, (nlohmann::json{{"x", 2}}));
}

TEST_F(Postar, TlsRecusado) {
    // The first authority signs every certificate in the table; the second only supplies a root
    // that did not sign them.
    teste::AutoridadeDeTeste ca, outra("Outra CA");
    struct Caso {
        const char* nome;
        std::string raizes;
        teste::CertificadoEmitido certificado;
        std::string host;
        std::string trecho;  // part of the error text
    };
    // Validity is given as offsets from now: -48 h to -24 h has expired, 24 h to 48 h has not
    // begun. An empty root file and one with only an unreadable entry end in the same error.
    const Caso casos[] = {
        {"raiz nao confiavel", outra.certificado_pem(), ca.emitir({"localhost"}), "localhost",
         "unable to get local issuer certificate"},
        {"nome errado", ca.certificado_pem(), ca.emitir({"outro.exemplo"}, {}), "localhost",
         "hostname mismatch"},
        {"ip errado", ca.certificado_pem(), ca.emitir({"localhost"}, {"10.1.2.3"}), "127.0.0.1",
         "IP address mismatch"},
        {"expirado", ca.certificado_pem(),
         ca.emitir({"localhost"}, {}, std::chrono::hours(-48), std::chrono::hours(-24)), "localhost",
         "certificate has expired"},
        {"ainda nao valido", ca.certificado_pem(),
         ca.emitir({"localhost"}, {}, std::chrono::hours(24), std::chrono::hours(48)), "localhost",
         "certificate is not yet valid"},
        {"sem raizes", "", ca.emitir({"localhost"}), "localhost",
         "nenhum certificado raiz do sistema para validar o TLS"},
        {"raizes ilegiveis", "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\nlixo\n",
         ca.emitir({"localhost"}), "localhost", "nenhum certificado raiz do sistema para validar o TLS"},
    };
    for (const auto& caso : casos) {
        confiar(caso.raizes);
        ServidorDeTeste servidor(responde(200, "{}"), caso.certificado);
        auto r = postar(servidor.base(caso.host));
        ASSERT_FALSE(r.ok()) << caso.nome;
        // Only a part is compared, so the error may carry other text around the reason.
        EXPECT_NE(r.erro().find(caso.trecho), std::string::npos) << caso.nome << ": " << r.erro();
        // A refused certificate must stop the exchange before the request, which in real use
        // carries the password.
        EXPECT_TRUE(servidor.pedidos().empty()) << caso.nome << ": nothing was sent";
    }
}

// A root file with one unreadable entry still trusts the good ones.
TEST_F(Postar, CertificadoIlegivelEPulado) {
    teste::AutoridadeDeTeste ca;
    // The same unreadable entry makes TlsRecusado fail when it stands alone; here a valid root
    // follows it.
    confiar("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n" + ca.certificado_pem());
    ServidorDeTeste servidor(responde(200, "{}"), ca.emitir({"localhost"}));
    auto r = postar(servidor.base("localhost"));
    EXPECT_TRUE(r.ok()) << r.erro();
}

// Plain HTTP to a TLS server fails at once; TLS to a plain server that waits for a request
// would wait for ever without the time limit.
TEST_F(Postar, EsquemaTrocado) {
    teste::AutoridadeDeTeste ca;
    confiar(ca.certificado_pem());
    ServidorDeTeste tls(responde(200, "{}"), ca.emitir({"localhost"}));
    auto r = postar("http://localhost:" + std::to_string(tls.porta()), "{}", std::chrono::seconds(10));
    EXPECT_FALSE(r.ok());
    // Any error but the time limit will do, which shows that the call did not just wait out its 10
    // seconds.
    EXPECT_NE(r.erro(), "tempo esgotado esperando o servidor");
    ServidorDeTeste tcp(responde(200, "{}"));
    auto s = postar("https://localhost:" + std::to_string(tcp.porta()), "{}", std::chrono::milliseconds(300));
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.erro(), "tempo esgotado esperando o servidor");
}

TEST_F(Postar, ServidorCaladoEsgotaOTempo) {
    teste::AutoridadeDeTeste ca;
    // Valid roots are needed even though no handshake completes; without them the TLS case would
    // end in the missing-roots error instead of the time limit.
    confiar(ca.certificado_pem());
    // accepts, reads the request and never answers
    ServidorDeTeste calado(responde(200, "{}", RespostaDeTeste::Fim::silencio));
    // listens but never accepts: the TLS handshake never ends
    asio::io_context contexto;
    // The system completes TCP connections for a listening socket even without an accept, so the
    // client connects and then stalls.
    asio::ip::tcp::acceptor surdo(contexto, {asio::ip::make_address("127.0.0.1"), 0});
    const std::string porta_surda = std::to_string(surdo.local_endpoint().port());
    // The limit is tested at different stages: waiting for an answer after the request was read,
    // inside the TLS handshake, and over plain HTTP to a server that does not read.
    for (const std::string& base : {calado.base(), "https://localhost:" + porta_surda,
                                   "http://127.0.0.1:" + porta_surda}) {
        auto r = postar(base, "{}", std::chrono::milliseconds(200));
        ASSERT_FALSE(r.ok()) << base;
        EXPECT_EQ(r.erro(), "tempo esgotado esperando o servidor") << base;
    }
}

}  // namespace
}  // namespace miru::auth
