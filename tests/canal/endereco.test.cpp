#include "canal/endereco.h"

#include <gtest/gtest.h>

namespace miru::canal {
namespace {

TEST(EnderecoDoCanal, Interpretacao) {
    struct Caso {
        const char* endereco;
        bool tls;
        const char* servidor;
        std::uint16_t porta;
        const char* host;
        const char* alvo;
    };
    const Caso casos[] = {
        {"wss://api.miru.com.br/v1/canal-cliente", true, "api.miru.com.br", 443, "api.miru.com.br", "/v1/canal-cliente"},
        {"ws://127.0.0.1:8080/v1/canal-cliente?x=1#parte", false, "127.0.0.1", 8080, "127.0.0.1:8080", "/v1/canal-cliente?x=1"},
        {"WSS://h", true, "h", 443, "h", "/"},
        {"ws://h:80/", false, "h", 80, "h", "/"},
        {"wss://h:80/", true, "h", 80, "h:80", "/"},
        {"ws://h?q=1", false, "h", 80, "h", "/?q=1"},
        {"ws://[::1]:9000/p", false, "::1", 9000, "[::1]:9000", "/p"},
        {"wss://[::1]/p", true, "::1", 443, "[::1]", "/p"},
        // The Host header names the port by its value: leading zeros, an empty port, the
        // host's case and escapes are written one way.
        {"ws://h:08080/", false, "h", 8080, "h:8080", "/"},
        {"wss://h:0443/", true, "h", 443, "h", "/"},
        {"ws://h:/", false, "h", 80, "h", "/"},
        {"wss://API.Miru%2Ecom.br/v1/%7Ex", true, "api.miru.com.br", 443, "api.miru.com.br", "/v1/~x"},
        {"ws://[0:0:0:0:0:0:0:1]:0009/", false, "::1", 9, "[::1]:9", "/"},
    };
    for (const auto& c : casos) {
        auto e = interpretar_endereco(c.endereco);
        ASSERT_TRUE(e.ok()) << c.endereco << ": " << e.erro();
        EXPECT_EQ(e->com_tls, c.tls) << c.endereco;
        EXPECT_EQ(e->servidor, c.servidor) << c.endereco;
        EXPECT_EQ(e->porta, c.porta) << c.endereco;
        EXPECT_EQ(e->cabecalho_host, c.host) << c.endereco;
        EXPECT_EQ(e->alvo, c.alvo) << c.endereco;
    }
}

TEST(EnderecoDoCanal, Recusas) {
    struct Caso {
        const char* endereco;
        const char* erro;
    };
    const Caso casos[] = {
        {"https://api.miru.com.br/v1/canal-cliente", "endereco do canal precisa comecar com ws:// ou wss://"},
        {" wss://h/", "endereco do canal precisa comecar com ws:// ou wss://"},
        {"wss:///v1", "host vazio no endereco do canal"},
        {"ws://:80/", "host vazio no endereco do canal"},
        {"ws://h:0/", "porta invalida no endereco do canal"},
        {"ws://h:65536/", "porta invalida no endereco do canal"},
        {"ws://h:8o/", "porta invalida no endereco do canal"},
        {"ws://[::1/", "host invalido no endereco do canal"},
        {"ws://[::1]x/", "host invalido no endereco do canal"},
        {"ws://eu:senha@h/", "endereco do canal com usuario nao e aceito"},
        {"wss://@h/", "endereco do canal com usuario nao e aceito"},
        {"ws://h:00/", "porta invalida no endereco do canal"},
        {"wss://h\xC3\xA9.exemplo/", "host invalido no endereco do canal"},
        // A target with a space or a line break would split the request line of the handshake.
        {"wss://h/v1 x", "endereco do canal invalido"},
        {"wss://h/v1\r\nX-Injetado: 1", "endereco do canal invalido"},
    };
    for (const auto& c : casos) {
        auto e = interpretar_endereco(c.endereco);
        ASSERT_FALSE(e.ok()) << c.endereco;
        EXPECT_EQ(e.erro(), c.erro) << c.endereco;
    }
}

TEST(EnderecoDoCanal, ValorDeCabecalho) {
    EXPECT_TRUE(valor_de_cabecalho_valido("Bearer eyJhbGciOi.J9-_~+/="));
    EXPECT_TRUE(valor_de_cabecalho_valido("com espaco\te tab"));
    EXPECT_TRUE(valor_de_cabecalho_valido("ol\xc3\xa1"));
    EXPECT_FALSE(valor_de_cabecalho_valido("tok\r\nX-Injetado: 1"));
    EXPECT_FALSE(valor_de_cabecalho_valido("tok\n"));
    // The explicit length keeps the NUL and the "x" in the string; built from the literal alone it
    // would end at "tok" and test nothing.
    EXPECT_FALSE(valor_de_cabecalho_valido(std::string("tok\0x", 5)));
    EXPECT_FALSE(valor_de_cabecalho_valido("tok\x7f"));
}

}  // namespace
}  // namespace miru::canal
