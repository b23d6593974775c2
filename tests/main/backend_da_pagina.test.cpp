/*
 * Checks how a page request travels to the backend and back: which paths belong to it, what
 * address they get under a base, and which headers survive each direction. The tests call the
 * functions directly with literal values, so no server is involved. An address may be refused, so
 * ok() is checked before the value is read. Header names match whatever their case, and those that
 * pass keep their order and spelling.
 */
#include "main/backend_da_pagina.h"

#include <gtest/gtest.h>

namespace miru {
namespace {

using Cabecalhos = std::vector<std::pair<std::string, std::string>>;

TEST(BackendDaPagina, QuaisCaminhosVaoAoBackend) {
    // The prefix must be followed by a slash, a question mark or the end of the path. "/v10/me"
    // shares its first three characters with "/v1/me" and is still not a backend path.
    for (const char* sim : {"/v1", "/v1/", "/v1/me", "/v1?x=1"}) EXPECT_TRUE(eh_pedido_ao_backend(sim)) << sim;
    for (const char* nao : {"/", "/v1x", "/v10/me", "/index.html", "/assets/v1/a.js", "v1/me"})
        EXPECT_FALSE(eh_pedido_ao_backend(nao)) << nao;
}

TEST(BackendDaPagina, EnderecoSobABase) {
    struct Caso {
        const char* base;
        const char* caminho;
        const char* esperado;  // nullptr: refused
    };
    const Caso casos[] = {
        {"https://api.miru.com.br", "/v1/me", "https://api.miru.com.br/v1/me"},
        {"http://127.0.0.1:5173", "/v1/auth/login", "http://127.0.0.1:5173/v1/auth/login"},
        {"http://[::1]:8080/", "/v1/me?a=1&b=%2F", "http://[::1]:8080/v1/me?a=1&b=%2F"},
        {"https://h/api//", "/v1/me#frag", "https://h/api/v1/me"},
        {"ftp://h", "/v1/me", nullptr},
        {"https://", "/v1/me", nullptr},
        {"https://h", "/index.html", nullptr},
        {"https://h", "/v1/../dev/comandos", nullptr},
        {"https://h", "/v1/./me", nullptr},
        {"https://h", "/v1/me\r\nX: y", nullptr},
        {"https://h", "/v1/me x", nullptr},
    };
    for (const auto& c : casos) {
        auto r = endereco_no_backend(c.base, c.caminho);
        if (c.esperado == nullptr) {
            EXPECT_FALSE(r.ok()) << c.base << c.caminho;
        } else {
            // ASSERT rather than EXPECT: the next line dereferences r, which holds no address
            // after a refusal.
            ASSERT_TRUE(r.ok()) << c.base << c.caminho << ": " << r.erro();
            EXPECT_EQ(*r, c.esperado);
        }
    }
    // ".." inside a segment is an ordinary name.
    EXPECT_TRUE(endereco_no_backend("https://h", "/v1/a..b").ok());
}

TEST(BackendDaPagina, CabecalhosDoSaltoEDoJarroNaoPassam) {
    plataforma::PedidoDePagina pedido{"PUT", "/v1/me/tema",
                                      {{"Host", "app"},
                                       {"authorization", "Bearer t"},
                                       {"COOKIE", "a=1"},
                                       {"Connection", "keep-alive"},
                                       {"Content-Length", "9"},
                                       {"Content-Type", "application/json"},
                                       {"X-Quorvel-Csrf", "1"}},
                                      "{\"t\":\"e\"}"};
    auto saida = pedido_ao_backend(pedido);
    EXPECT_EQ(saida.metodo, "PUT");
    EXPECT_EQ(saida.corpo, pedido.corpo);
    EXPECT_EQ(saida.cabecalhos, (Cabecalhos{{"authorization", "Bearer t"},
                                            {"Content-Type", "application/json"},
                                            {"X-Quorvel-Csrf", "1"}}));

    // The type moves out of the header list into its own field. Content-Encoding must go because
    // the body here is already plain, and a page told "gzip" would try to decode it.
    auto resposta = resposta_do_backend({200,
                                         "",
                                         {{"Content-Type", "application/json; charset=utf-8"},
                                          {"set-cookie", "renovacao=s; HttpOnly"},
                                          {"Content-Encoding", "gzip"},
                                          {"Content-Length", "2"},
                                          {"Transfer-Encoding", "chunked"},
                                          {"X-Correlacao-Id", "c1"},
                                          {"Cache-Control", "no-store"}},
                                         "{}"});
    EXPECT_EQ(resposta.tipo, "application/json; charset=utf-8");
    EXPECT_EQ(resposta.cabecalhos, (Cabecalhos{{"X-Correlacao-Id", "c1"}, {"Cache-Control", "no-store"}}));
}

}  // namespace
}  // namespace miru
