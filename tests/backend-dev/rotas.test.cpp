/*
 * Checks how a request finds its handler and how its path, headers and query are read. The routing
 * tests share one table of patterns whose handlers send back the pattern and parameters they got,
 * so the JSON body shows which route won. The remaining tests fill a Pedido by hand or call
 * ler_consulta directly, without the table.
 */
#include "backend-dev/rotas.h"

#include <gtest/gtest.h>

namespace miru::simulador {
namespace {

// A table whose handlers answer with the route that took the request and its parameters.
class Tabela : public ::testing::Test {
protected:
    Tabela() {
        // The {id} pattern is added before the literal "novos", so a table that took the first
        // match would send /v1/usuarios/novos to the wrong handler.
        for (auto [metodo, padrao] : {std::pair{"GET", "/v1/usuarios/{id}"}, std::pair{"GET", "/v1/usuarios/novos"},
                                      std::pair{"DELETE", "/v1/usuarios/{id}"}, std::pair{"GET", "/arquivos/*"},
                                      std::pair{"GET", "/v1/equipes/{equipe}/pessoas/{id}"}}) {
            std::string rota = std::string(metodo) + " " + padrao;
            // rota is captured by value because the handler runs long after this loop iteration
            // has ended.
            rotas.adicionar(metodo, padrao, [rota](Pedido& p) {
                return Resposta::com_json(200, {{"rota", rota}, {"parametros", p.parametros}});
            });
        }
    }
    Resposta atender(std::string metodo, std::string caminho) {
        Pedido pedido;
        pedido.metodo = std::move(metodo);
        pedido.caminho = std::move(caminho);
        return rotas.atender(pedido);
    }
    TabelaDeRotas rotas;
};

TEST_F(Tabela, EscolheARotaEPassaOsParametrosDecodificados) {
    struct Caso {
        const char* metodo;
        const char* caminho;
        const char* rota;
        json parametros;
    };
    // A parameter is decoded after the path is split, so "a%2Fb%20c" stays one segment and becomes
    // "a/b c". The wildcard takes the rest of the path undecoded, slashes included, and also
    // matches when nothing is left. HEAD is served by the GET route.
    const Caso casos[] = {
        {"GET", "/v1/usuarios/usr-1", "GET /v1/usuarios/{id}", {{"id", "usr-1"}}},
        // A literal segment wins over a parameter, whatever the order of the table.
        {"GET", "/v1/usuarios/novos", "GET /v1/usuarios/novos", json::object()},
        {"GET", "/v1/usuarios/a%2Fb%20c", "GET /v1/usuarios/{id}", {{"id", "a/b c"}}},
        {"DELETE", "/v1/usuarios/usr-1", "DELETE /v1/usuarios/{id}", {{"id", "usr-1"}}},
        {"HEAD", "/v1/usuarios/usr-1", "GET /v1/usuarios/{id}", {{"id", "usr-1"}}},
        {"GET", "/v1/equipes/eq-1/pessoas/usr-2", "GET /v1/equipes/{equipe}/pessoas/{id}",
         {{"equipe", "eq-1"}, {"id", "usr-2"}}},
        {"GET", "/arquivos/a/b%2Fc.js", "GET /arquivos/*", {{"*", "a/b%2Fc.js"}}},
        {"GET", "/arquivos", "GET /arquivos/*", {{"*", ""}}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.metodo) + " " + caso.caminho);
        auto resposta = atender(caso.metodo, caso.caminho);
        ASSERT_EQ(resposta.status, 200u);
        auto corpo = json::parse(resposta.corpo);
        EXPECT_EQ(corpo["rota"], caso.rota);
        EXPECT_EQ(corpo["parametros"], caso.parametros);
    }
}

TEST_F(Tabela, CaminhoDesconhecidoE404EMetodoErradoE405ComAllow) {
    // In order: a segment missing, a segment empty, one segment too many, an escape that is not
    // hexadecimal, and a path no pattern knows.
    for (const char* caminho : {"/v1/usuarios", "/v1/usuarios/", "/v1/usuarios/a/b", "/v1/usuarios/%zz", "/nada"}) {
        SCOPED_TRACE(caminho);
        auto resposta = atender("GET", caminho);
        EXPECT_EQ(resposta.status, 404u);
        EXPECT_EQ(json::parse(resposta.corpo)["codigo"], "NAO_ENCONTRADO");
    }
    auto resposta = atender("PUT", "/v1/usuarios/usr-1");
    EXPECT_EQ(resposta.status, 405u);
    std::string permitidos;
    for (const auto& [nome, valor] : resposta.cabecalhos)
        if (nome == "Allow") permitidos = valor;
    // The methods come in table order, for the patterns that match this path. HEAD is not named,
    // although the GET route serves it.
    EXPECT_EQ(permitidos, "GET, DELETE");
}

TEST(Pedido, LeCookiesEPortador) {
    Pedido pedido;
    // Header names match in any case, both cookie headers are searched, and spaces and quotes
    // around a value are dropped.
    pedido.cabecalhos = {{"Cookie", "a=1; miru_renovacao=\"xyz\" ;b=2"}, {"cookie", "c=3"},
                         {"AUTHORIZATION", "bearer   tok-1 "}};
    EXPECT_EQ(pedido.cookie("miru_renovacao"), "xyz");
    EXPECT_EQ(pedido.cookie("b"), "2");
    EXPECT_EQ(pedido.cookie("c"), "3");
    // "miru" is just the beginning of miru_renovacao; names must match whole.
    EXPECT_EQ(pedido.cookie("miru"), std::nullopt);
    EXPECT_EQ(pedido.portador(), "tok-1");
    pedido.cabecalhos = {{"Authorization", "Basic dXNlcjpwdw=="}};
    EXPECT_EQ(pedido.portador(), std::nullopt);
    pedido.cabecalhos = {{"Authorization", "Bearer "}};
    // The scheme without a token counts as having no bearer at all.
    EXPECT_EQ(pedido.portador(), std::nullopt);
}

TEST(Consulta, DecodificaPartesEIgnoraEscapesQuebrados) {
    // "+" becomes a space and %40 an "@"; the pair with the cut escape "%4" is dropped without
    // spoiling the ones after it.
    auto consulta = ler_consulta("desde=3&tipo=status&email=vera%40aurora.demo&texto=a+b&ruim=%4&&vazio");
    EXPECT_EQ(consulta["desde"], "3");
    EXPECT_EQ(consulta["email"], "vera@aurora.demo");
    EXPECT_EQ(consulta["texto"], "a b");
    // count is used because operator[] would add the missing key.
    EXPECT_EQ(consulta.count("ruim"), 0u);
    EXPECT_EQ(consulta["vazio"], "");
}

}  // namespace
}  // namespace miru::simulador
