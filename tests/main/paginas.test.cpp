/*
 * Checks how a request path is turned into an embedded file and then into a response with status,
 * type and body. Resolution picks an entry of the table, falling back to the entry document, and
 * serving decompresses that entry. A store that decompresses beforehand is held to the same
 * answers, using the table's own response as the measure. That store must be prepared before it
 * can answer.
 */
#include "main/paginas.h"

#include <gtest/gtest.h>

#include "apoio/tabela.h"

namespace miru {
namespace {

const teste::Tabela& tabela() {
    // Built once and kept until the program ends, so spans and entry pointers taken from it stay
    // valid in each test. The font's length is given explicitly because its content has a zero
    // byte, where a plain literal would be cut to four bytes.
    static const teste::Tabela t({
        {"/index.html", "<!doctype html>entrada"},
        {"/assets/index-abc.js", "console.log(1)"},
        {"/ajuda.html", "ajuda"},
        {"/docs/index.html", "docs"},
        {"/fontes/geist-variavel.woff2", std::string("wOF2\0\x01", 6)},
    });
    return t;
}

TEST(Paginas, ResolucaoComAlternativas) {
    const std::pair<const char*, const char*> casos[] = {
        {"/index.html", "/index.html"},
        {"/assets/index-abc.js", "/assets/index-abc.js"},
        {"/ajuda", "/ajuda.html"},                // + ".html"
        {"/docs", "/docs/index.html"},            // + "/index.html"
        {"/login.html", "/index.html"},           // unknown: the entry document
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/assets/index-abc.js?v=2#x", "/assets/index-abc.js"},
        {"/nao/existe/../../x", "/index.html"},
    };
    for (const auto& [pedido, esperado] : casos) {
        // The result points to an entry of the table, and comparing its path shows which
        // alternative won. For "/docs" there is no exact entry and no "/docs.html", so
        // "/docs/index.html" is found; a query or fragment is dropped before the lookup.
        const ArquivoEmbutido* arquivo = resolver_pagina(tabela().span(), pedido);
        ASSERT_NE(arquivo, nullptr) << pedido;
        EXPECT_EQ(arquivo->caminho, esperado) << pedido;
    }
}

TEST(Paginas, ServeConteudoDescomprimidoComTipo) {
    // An unknown page is answered with the entry document and status 200, not 404.
    auto r = servir_pagina(tabela().span(), "/login.html");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.corpo, "<!doctype html>entrada");
    EXPECT_EQ(r.tipo, "text/html; charset=utf-8");

    r = servir_pagina(tabela().span(), "/fontes/geist-variavel.woff2");
    EXPECT_EQ(r.corpo, std::string("wOF2\0\x01", 6));  // binary kept whole
    EXPECT_EQ(r.tipo, "font/woff2");
    EXPECT_EQ(servir_pagina(tabela().span(), "/assets/index-abc.js").tipo,
              "text/javascript; charset=utf-8");
}

TEST(Paginas, TabelaSemEntradaOuCorrompidaNaoDerruba) {
    // A 404 appears only when the fallback is missing too, as here and with the empty table below.
    teste::Tabela sem_entrada(std::map<std::string, std::string>{{"/a.js", "x"}});
    EXPECT_EQ(servir_pagina(sem_entrada.span(), "/qualquer").status, 404);
    EXPECT_EQ(servir_pagina({}, "/index.html").status, 404);

    teste::Tabela estragada(std::map<std::string, std::string>{{"/index.html", std::string(4000, 'a')}});
    estragada.estragar("/index.html");
    // "/" still resolves to the damaged entry, so the failure comes from decompressing it and
    // gives 500 instead of 404.
    EXPECT_EQ(servir_pagina(estragada.span(), "/").status, 500);
}

// The store kept in memory answers every request as the table itself would, the files that do
// not decompress and the missing entry document included; before it is ready it answers nothing.
TEST(Paginas, DescomprimidasRespondemComoATabela) {
    PaginasDescomprimidas antes(tabela().span());
    EXPECT_FALSE(antes.servir("/index.html"));

    // One damaged file beside a good one: "/a.js" must give its error while "/" still serves "ok".
    teste::Tabela estragada(std::map<std::string, std::string>{{"/index.html", "ok"}, {"/a.js", std::string(4000, 'a')}});
    estragada.estragar("/a.js");
    teste::Tabela sem_entrada(std::map<std::string, std::string>{{"/a.js", "x"}});
    const std::pair<const teste::Tabela*, const char*> casos[] = {
        {&tabela(), "/login.html"}, {&tabela(), "/ajuda"}, {&tabela(), "/fontes/geist-variavel.woff2"},
        {&tabela(), "/assets/index-abc.js?v=2"}, {&estragada, "/a.js"}, {&estragada, "/"},
        {&sem_entrada, "/qualquer"},
    };
    for (const auto& [t, pedido] : casos) {
        PaginasDescomprimidas paginas(t->span());
        paginas.preparar();
        const auto servida = paginas.servir(pedido);
        // An error is an answer as well: the 500 and 404 cases must return a filled response,
        // since an empty result means that the store is not ready.
        ASSERT_TRUE(servida) << pedido;
        const auto esperada = servir_pagina(t->span(), pedido);
        EXPECT_EQ(servida->status, esperada.status) << pedido;
        EXPECT_EQ(servida->tipo, esperada.tipo) << pedido;
        EXPECT_EQ(servida->corpo, esperada.corpo) << pedido;
    }
}

}  // namespace
}  // namespace miru
