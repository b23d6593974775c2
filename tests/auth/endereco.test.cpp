// The pure parts of the backend request: the base address, the request's bytes and the cutting
// of the answer.
#include "auth/endereco.h"

#include <gtest/gtest.h>

#include "auth/resposta.h"

namespace miru::auth {
namespace {

TEST(Endereco, Analise) {
    struct Caso {
        const char* texto;
        std::optional<EnderecoBackend> esperado;
        const char* erro = "";
    };
    const Caso casos[] = {
        {"https://api.exemplo.com", EnderecoBackend{true, "api.exemplo.com", 443, ""}},
        {"http://api.exemplo.com", EnderecoBackend{false, "api.exemplo.com", 80, ""}},
        {"http://127.0.0.1:8080/base/", EnderecoBackend{false, "127.0.0.1", 8080, "/base/"}},
        {"https://h:0", EnderecoBackend{true, "h", 0, ""}},
        {"https://h:65535/", EnderecoBackend{true, "h", 65535, "/"}},
        {"https://h:+8443", EnderecoBackend{true, "h", 8443, ""}},
        {"https://h:00080", EnderecoBackend{true, "h", 80, ""}},
        // the port is after the last ":" of the authority; a query or user info stays where it is
        {"https://u:s@h:444/p?q=1#f", EnderecoBackend{true, "u:s@h", 444, "/p?q=1#f"}},
        {"https://h?x=1", EnderecoBackend{true, "h?x=1", 443, ""}},
        {"https://h/a:b", EnderecoBackend{true, "h", 443, "/a:b"}},
        {"HTTPS://h", std::nullopt, "MIRU_CLIENTE_API_URL precisa comecar com http:// ou https://"},
        {"h.com", std::nullopt, "MIRU_CLIENTE_API_URL precisa comecar com http:// ou https://"},
        {"ftp://h", std::nullopt, "MIRU_CLIENTE_API_URL precisa comecar com http:// ou https://"},
        {"", std::nullopt, "MIRU_CLIENTE_API_URL precisa comecar com http:// ou https://"},
        {"https://:8443", std::nullopt, "host vazio na MIRU_CLIENTE_API_URL"},
        {"https://", std::nullopt, "host vazio na MIRU_CLIENTE_API_URL"},
        {"http:///v1", std::nullopt, "host vazio na MIRU_CLIENTE_API_URL"},
        {"https://h:", std::nullopt, "porta invalida na MIRU_CLIENTE_API_URL"},
        {"https://h:+", std::nullopt, "porta invalida na MIRU_CLIENTE_API_URL"},
        {"https://h:-1", std::nullopt, "porta invalida na MIRU_CLIENTE_API_URL"},
        {"https://h:65536", std::nullopt, "porta invalida na MIRU_CLIENTE_API_URL"},
        {"https://h:99999999999999999999", std::nullopt, "porta invalida na MIRU_CLIENTE_API_URL"},
        {"https://h:8o", std::nullopt, "porta invalida na MIRU_CLIENTE_API_URL"},
        {"https://h: 80", std::nullopt, "porta invalida na MIRU_CLIENTE_API_URL"},
        // the port is checked before the host
        {"https://:", std::nullopt, "porta invalida na MIRU_CLIENTE_API_URL"},
        {"https://[::1]:443", EnderecoBackend{true, "[::1]", 443, ""}},
        // without a port, the last ":" is inside the brackets
        {"https://[::1]", std::nullopt, "porta invalida na MIRU_CLIENTE_API_URL"},
        {"https://h:+00443", EnderecoBackend{true, "h", 443, ""}},
    };
    for (const auto& caso : casos) {
        auto r = analisar_endereco(caso.texto);
        if (caso.esperado) {
            ASSERT_TRUE(r.ok()) << caso.texto << ": " << r.erro();
            EXPECT_EQ(*r, *caso.esperado) << caso.texto;
        } else {
            ASSERT_FALSE(r.ok()) << caso.texto;
            EXPECT_EQ(r.erro(), caso.erro) << caso.texto;
        }
    }
}

// The Host header keeps the brackets; the resolver and the certificate check get the literal.
TEST(Endereco, ServidorParaConectar) {
    const std::pair<const char*, const char*> casos[] = {
        {"https://[::1]:443", "::1"},
        {"http://[0:0:0:0:0:0:0:1]:8080/api", "0:0:0:0:0:0:0:1"},
        {"https://api.exemplo.com", "api.exemplo.com"},
        {"https://[zz]:1", "[zz]"},
        {"https://u@[::1]:1", "u@[::1]"},
        {"https://[::1]?x:1", "[::1]?x"},
    };
    for (const auto& [texto, servidor] : casos) {
        auto e = analisar_endereco(texto);
        ASSERT_TRUE(e.ok()) << texto << ": " << e.erro();
        EXPECT_EQ(servidor_para_conectar(*e), servidor) << texto;
    }
    // What the request says is unchanged.
    EXPECT_TRUE(montar_requisicao(*analisar_endereco("https://[::1]:443"), "/v1/auth/login", "{}")
                    .find("\r\nHost: [::1]\r\n") != std::string::npos);
}

TEST(Endereco, AlvoDaRequisicao) {
    const std::pair<const char*, const char*> casos[] = {
        {"https://h", "/v1/auth/login"},
        {"https://h/", "/v1/auth/login"},
        {"https://h/api//", "/api/v1/auth/login"},
        {"https://h/api", "/api/v1/auth/login"},
        {"https://h/a/b///", "/a/b/v1/auth/login"},
    };
    for (const auto& [base, alvo] : casos)
        EXPECT_EQ(alvo_da_requisicao(*analisar_endereco(base), "/v1/auth/login"), alvo) << base;
}

TEST(Endereco, BytesDaRequisicao) {
    // The Host line carries the host alone, also with a port that is not the default; the length
    // counts bytes, not characters.
    const std::string corpo = "{\"email\":\"jo\xC3\xA3o\"}";
    EXPECT_EQ(montar_requisicao(*analisar_endereco("http://h.exemplo:8080/api/"), "/v1/auth/login", corpo),
              "POST /api/v1/auth/login HTTP/1.1\r\n"
              "Host: h.exemplo\r\n"
              "Content-Type: application/json\r\n"
              "Content-Length: 17\r\n"
              "Connection: close\r\n"
              "\r\n" +
                  corpo);
}

// The answer as an HTTP parser reads it: the server's framing decides where the body ends.
TEST(Resposta, Corte) {
    struct Caso {
        std::string bytes;
        int codigo;  // -1: error
        nlohmann::json corpo;
        const char* erro = "";  // the start of the error text
    };
    const std::string grande(kTamanhoMaximoDaResposta + 1, ' ');
    const Caso casos[] = {
        {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"a\":1}", 200, {{"a", 1}}},
        {"HTTP/1.1 401 Unauthorized\r\n\r\n", 401, nullptr},
        {"HTTP/1.0 200 OK\r\n\r\n[1,2]", 200, {1, 2}},
        // chunked framing is decoded: the token is there (it was "not JSON" to a cutter)
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7\r\n{\"tok\":\r\n5\r\n\"t1\"}\r\n0\r\n\r\n", 200,
         {{"tok", "t1"}}},
        // a length ends the body; what follows is not the answer's
        {"HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n{\"a\":1}lixo depois", 200, {{"a", 1}}},
        {"HTTP/1.1 200 OK\r\n\r\n<html>", 200, nullptr},
        {"HTTP/1.1 500 X\r\n\r\n{\"a\":", 500, nullptr},
        // invalid UTF-8 in the body is replaced before the JSON reader sees it
        {"HTTP/1.1 200 OK\r\n\r\n{\"t\":\"\xC3\"}", 200, {{"t", "\xEF\xBF\xBD"}}},
        {"", -1, nullptr, "resposta HTTP vazia"},
        {"HTTP/1.1 200 OK", -1, nullptr, "resposta HTTP incompleta"},
        {"HTTP/1.1 200 OK\r\nX: y\r\n", -1, nullptr, "resposta HTTP incompleta"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n{}", -1, nullptr, "resposta HTTP incompleta"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7\r\n{\"a\":1}", -1, nullptr,
         "resposta HTTP incompleta"},
        {"\r\n\r\n{}", -1, nullptr, "resposta HTTP incompleta"},
        {"HTTP/1.1\r\n\r\n{}", -1, nullptr, "resposta HTTP invalida"},
        {"HTTP/1.1 OK 200\r\n\r\n", -1, nullptr, "resposta HTTP invalida"},
        {"HTTP/1.1 20x X\r\n\r\n", -1, nullptr, "resposta HTTP invalida"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}", -1, nullptr,
         "resposta HTTP invalida"},
        {"HTTP/1.1 200 OK\r\n\r\n" + grande, -1, nullptr, "resposta do servidor maior que 1 MiB"},
    };
    for (const auto& caso : casos) {
        auto r = cortar_resposta(caso.bytes);
        const std::string nome = caso.bytes.substr(0, 80);
        if (caso.codigo >= 0) {
            ASSERT_TRUE(r.ok()) << nome << ": " << r.erro();
            EXPECT_EQ(r->codigoHttp, caso.codigo) << nome;
            EXPECT_EQ(r->corpo, caso.corpo) << nome;
        } else {
            ASSERT_FALSE(r.ok()) << nome;
            EXPECT_TRUE(r.erro().starts_with(caso.erro)) << nome << ": " << r.erro();
        }
    }
}

// Bytes as they come off the wire: any cut of the answer gives the same result, and the reader
// says "complete" at the answer's end, before any close.
TEST(Resposta, EmPedacos) {
    const std::string bytes =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n{\"a\"\r\n3\r\n:1}\r\n0\r\n\r\n";
    for (std::size_t pedaco : {1u, 2u, 5u, 13u}) {
        LeitorDeResposta leitor;
        bool completa = false;
        for (std::size_t i = 0; i < bytes.size(); i += pedaco) {
            auto r = leitor.receber(std::string_view(bytes).substr(i, pedaco));
            ASSERT_TRUE(r.ok()) << pedaco << ": " << r.erro();
            completa = *r;
        }
        EXPECT_TRUE(completa) << pedaco;
        auto r = leitor.terminar();
        ASSERT_TRUE(r.ok()) << r.erro();
        EXPECT_EQ(r->corpo, (nlohmann::json{{"a", 1}})) << pedaco;
    }
}

TEST(Resposta, Utf8ComSubstituicao) {
    const std::string R = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> casos[] = {
        {"ok \xC3\xA9", "ok \xC3\xA9"},
        {"\xFF", R},
        {"a\xC3", "a" + R},                         // truncated at the end
        {"\xE2\x82" "x", R + "x"},                  // one replacement for the maximal subpart
        {"\xED\xA0\x80", R + R + R},                // a surrogate: each byte on its own
        {"\xC0\xAF", R + R},                        // overlong
        {"\xF4\x90\x80\x80", R + R + R + R},        // past U+10FFFF
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xF0\x9F\x98", R},
    };
    for (const auto& [entrada, saida] : casos)
        EXPECT_EQ(decodificar_utf8_com_substituicao(entrada), saida);
}

// Bytes that are not UTF-8 in the head do not hide the body.
TEST(Resposta, BytesInvalidosNaCabecaNaoEscondemOSeparador) {
    auto r = cortar_resposta("HTTP/1.1 200 \xE2\r\n\r\n{\"t\":\"\xC3\xA9\"}");
    ASSERT_TRUE(r.ok()) << r.erro();
    EXPECT_EQ(r->codigoHttp, 200);
    EXPECT_EQ(r->corpo["t"], "\xC3\xA9");
}

}  // namespace
}  // namespace miru::auth
