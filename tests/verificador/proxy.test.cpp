// The verifier's proxy: it forwards only requests that carry its own credentials, and only to
// this machine.
#include <gtest/gtest.h>

#include "verificador/rede.h"

namespace miru::verificador {
namespace {

// "verificador:s3nha" in Base64.
constexpr const char* kCerta = "Proxy-Authorization: Basic dmVyaWZpY2Fkb3I6czNuaGE=\r\n";

struct Caso {
    const char* nome;
    std::string cabeca;
    bool encaminhar;
    unsigned status;
    std::uint16_t porta;
    const char* caminho;
};

TEST(ProxyDoVerificador, DecideCadaPedido) {
    const std::string alvo = "GET http://localhost:8787/whatsapp/?x=1 HTTP/1.1\r\nHost: localhost:8787\r\n";
    const Caso casos[] = {
        {"sem credenciais: pede a senha", alvo + "\r\n", false, 407, 0, ""},
        {"senha errada", alvo + "Proxy-Authorization: Basic dmVyaWZpY2Fkb3I6ZXJyYWRh\r\n\r\n", false, 407, 0, ""},
        {"a senha certa com um byte a mais", alvo + "Proxy-Authorization: Basic dmVyaWZpY2Fkb3I6czNuaGE=x\r\n\r\n", false, 407, 0, ""},
        {"outro esquema de autenticacao", alvo + "Proxy-Authorization: Bearer dmVyaWZpY2Fkb3I6czNuaGE=\r\n\r\n", false, 407, 0, ""},
        {"credenciais certas", alvo + kCerta + "\r\n", true, 0, 8787, "/whatsapp/?x=1"},
        {"nome do campo em outra caixa", alvo + "proxy-authorization: Basic dmVyaWZpY2Fkb3I6czNuaGE=\r\n\r\n", true, 0, 8787, "/whatsapp/?x=1"},
        {"127.0.0.1 sem caminho", std::string("GET http://127.0.0.1:9 HTTP/1.1\r\n") + kCerta + "\r\n", true, 0, 9, "/"},
        {"outra maquina nao", std::string("GET http://exemplo.com.br/ HTTP/1.1\r\n") + kCerta + "\r\n", false, 403, 0, ""},
        {"nome que so comeca como local", std::string("GET http://localhost.exemplo.com/ HTTP/1.1\r\n") + kCerta + "\r\n", false, 403, 0, ""},
        {"usuario no endereco", std::string("GET http://x@localhost:80/ HTTP/1.1\r\n") + kCerta + "\r\n", false, 403, 0, ""},
        {"tunel CONNECT", std::string("CONNECT localhost:443 HTTP/1.1\r\n") + kCerta + "\r\n", false, 405, 0, ""},
        {"porta fora da faixa", std::string("GET http://localhost:70000/ HTTP/1.1\r\n") + kCerta + "\r\n", false, 400, 0, ""},
        {"linha de pedido quebrada", std::string("GET\r\n") + kCerta + "\r\n", false, 400, 0, ""},
    };
    for (const auto& c : casos) {
        const auto d = decidir(c.cabeca, "verificador", "s3nha");
        EXPECT_EQ(d.encaminhar, c.encaminhar) << c.nome;
        EXPECT_EQ(d.status, c.status) << c.nome;
        if (c.encaminhar) {
            EXPECT_EQ(d.host, "127.0.0.1") << c.nome;
            EXPECT_EQ(d.porta, c.porta) << c.nome;
            EXPECT_EQ(d.caminho, c.caminho) << c.nome;
        }
    }
}

}  // namespace
}  // namespace miru::verificador
