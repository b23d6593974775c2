// Each number's mark of the messages the backend confirmed, and the host's side of a catch-up:
// what it hands the page at readiness, and what it keeps of the page's summary.
#include "canal/marcas.h"

#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "webview/recuperacao.h"

namespace miru::canal {
namespace {

std::string mensagem(const std::string& conta, const std::string& id, const std::string& recebida) {
    return R"({"contaId":")" + conta + R"(","conteudo":"texto","de":"5511@c.us","id":")" + id + R"(","mensagemId":")" +
           id + R"(","recebidaEm":")" + recebida + R"(","texto":"oi","tipo":"mensagem"})";
}

TEST(Marcas, AvancamComAsMensagensConfirmadasNuncaParaTras) {
    MarcasEmMemoria marcas;
    confirmar_mensagens(marcas, {
        mensagem("a", "m1", "2023-11-14T22:13:20Z"),
        mensagem("a", "m2", "2023-11-14T22:13:21Z"),
        mensagem("a", "m3", "2023-11-14T22:13:21Z"),  // the same second: told apart by id
        mensagem("a", "m0", "2023-11-14T22:13:19Z"),  // older: the mark stays
        mensagem("b", "x", "1970-01-01T00:00:00.5Z"),
        R"({"contaId":"a","id":"status-1","motivo":null,"status":"ATIVA","tipo":"status"})",
        R"({"comandoId":"c","resultado":{"tipo":"mensagem"},"tipo":"resposta"})",
        mensagem("a", "m9", "ontem"),
    });
    EXPECT_EQ(marcas.ler("a"), (MarcaDeMensagens{1700000001, {"m2", "m3"}, ""}));
    EXPECT_EQ(marcas.ler("b"), (MarcaDeMensagens{0, {"x"}, ""}));
    marcas.gravar("a", {1700000001, {"m2", "m3"}, "5511"});
    confirmar_mensagens(marcas, {mensagem("a", "m4", "2023-11-14T22:13:22Z")});
    EXPECT_EQ(marcas.ler("a"), (MarcaDeMensagens{1700000002, {"m4"}, "5511"})) << "the number is kept";
    EXPECT_FALSE(marcas.ler("c"));
}

// In the embedded store a mark outlives the process: the next start catches up from it.
TEST(Marcas, NoBancoSobrevivemAoReinicio) {
    teste::PastaTemporaria pasta;
    auto abrir = [&] { return std::make_unique<MarcasNoBanco>(pasta.caminho()); };
    {
        auto marcas = abrir();
        EXPECT_FALSE(marcas->ler("a"));
        marcas->gravar("a", {1700000000, {"m1", "m'2\"; DROP TABLE x"}, "5511"});
        confirmar_mensagens(*marcas, {mensagem("a", "m3", "2023-11-14T22:13:21Z")});
    }
    auto marcas = abrir();
    EXPECT_EQ(marcas->ler("a"), (MarcaDeMensagens{1700000001, {"m3"}, "5511"}));
    EXPECT_TRUE(std::filesystem::exists(pasta.caminho() / "armazem.sqlite"));
    marcas->gravar("b", {5, {"m'2\"; DROP TABLE x"}, ""});
    EXPECT_EQ(marcas->ler("b"), (MarcaDeMensagens{5, {"m'2\"; DROP TABLE x"}, ""}));
}

TEST(Marcas, AMaisNova) {
    const MarcaDeMensagens a{10, {"x"}, "1"};
    EXPECT_EQ(a_mais_nova(a, {9, {"y"}, "1"}), a);
    EXPECT_EQ(a_mais_nova(a, {11, {"y"}, "1"}), (MarcaDeMensagens{11, {"y"}, "1"}));
    EXPECT_EQ(a_mais_nova(a, {10, {"y", "x"}, "1"}), (MarcaDeMensagens{10, {"x", "y"}, "1"}));
}

class Recuperacao : public ::testing::Test {
protected:
    // The JSON the script hands the page.
    static nlohmann::json pedido(const std::string& script) {
        const auto abre = script.find("miruRecuperarMensagens(", script.find("&&"));
        const auto fecha = script.rfind(");");
        return nlohmann::json::parse(script.substr(abre + 23, fecha - abre - 23));
    }
    std::shared_ptr<MarcasEmMemoria> marcas = std::make_shared<MarcasEmMemoria>();
    webview::RecuperacaoDeMensagens recuperacao{marcas};
    teste::CapturaDeLog log;
};

TEST_F(Recuperacao, PrimeiroLigamentoGuardaAMarcaDaPaginaENaoRelataNada) {
    EXPECT_EQ(pedido(recuperacao.pedir("a", "5511")), (nlohmann::json{{"marca", nullptr}}));
    recuperacao.resumo("a", {{"relatadas", 0}, {"marca", {{"t", 1700000000}, {"ids", {"m1", 7}}}}});
    EXPECT_EQ(marcas->ler("a"), (MarcaDeMensagens{1700000000, {"m1"}, "5511"}));
    EXPECT_TRUE(log.tem("[miru][canal] a sem marca de mensagens: comeca em 2023-11-14T22:13:20Z; o historico "
                        "anterior nao e relatado"));

    // The next readiness asks from there; the summary is counted.
    EXPECT_EQ(pedido(recuperacao.pedir("a", "5511")),
              (nlohmann::json{{"marca", {{"t", 1700000000}, {"ids", {"m1"}}}}}));
    recuperacao.resumo("a", {{"relatadas", 3}, {"deixadas", 0}, {"conversasCortadas", 0}, {"marca", nullptr}});
    EXPECT_TRUE(log.tem("[miru][canal] 3 mensagens recuperadas de a"));
    EXPECT_EQ(marcas->ler("a")->t, 1700000000) << "only the backend's confirmations move a kept mark";
}

// A page's word alone moves nothing: a summary nobody asked for, or a second one for one request.
TEST_F(Recuperacao, ResumoSoUmPorPedido) {
    recuperacao.resumo("a", {{"marca", {{"t", 5}, {"ids", nlohmann::json::array()}}}});
    EXPECT_FALSE(marcas->ler("a"));
    recuperacao.pedir("a", "");
    recuperacao.resumo("a", {{"marca", {{"t", 5}, {"ids", nlohmann::json::array()}}}});
    recuperacao.resumo("a", {{"marca", {{"t", 900}, {"ids", nlohmann::json::array()}}}});
    EXPECT_EQ(marcas->ler("a")->t, 5);
    for (const nlohmann::json& ruim : {nlohmann::json(nullptr), nlohmann::json{{"marca", {{"t", 1.5}}}},
                                      nlohmann::json{{"marca", {{"t", 253402300800}}}}}) {
        recuperacao.pedir("b", "");
        recuperacao.resumo("b", ruim);
        EXPECT_FALSE(marcas->ler("b")) << ruim.dump();
    }
    recuperacao.pedir("b", "");
    recuperacao.resumo("b", {{"erro", "sem lista"}});
    EXPECT_TRUE(log.tem("[miru][canal] recuperacao de mensagens de b falhou: sem lista"));
}

TEST_F(Recuperacao, LimitesViramUmaLinha) {
    marcas->gravar("a", {1, {}, ""});
    recuperacao.pedir("a", "");
    recuperacao.resumo("a", {{"relatadas", 2000}, {"deixadas", 150}, {"conversasCortadas", 2}});
    EXPECT_TRUE(log.tem("[miru][canal] recuperacao de a limitada: 150 mensagens alem das 2000 deixadas de fora, 2 "
                        "conversas com mais de 200 novas"));
}

// Within one process a second readiness (a reload, a re-emission) starts after what this process
// already queued, confirmed or not; another phone under the same tab starts over.
TEST_F(Recuperacao, MarcaDestaExecucaoEOutroTelefone) {
    marcas->gravar("a", {100, {"m1"}, "5511"});
    recuperacao.relatada("a", 100, "m2");
    recuperacao.relatada("a", 90, "velha");
    EXPECT_EQ(pedido(recuperacao.pedir("a", "5511")), (nlohmann::json{{"marca", {{"t", 100}, {"ids", {"m1", "m2"}}}}}));
    recuperacao.relatada("a", 120, "m3");
    EXPECT_EQ(pedido(recuperacao.pedir("a", "")), (nlohmann::json{{"marca", {{"t", 120}, {"ids", {"m3"}}}}}));

    EXPECT_EQ(pedido(recuperacao.pedir("a", "5599")), (nlohmann::json{{"marca", nullptr}}));
    recuperacao.resumo("a", {{"marca", {{"t", 500}, {"ids", nlohmann::json::array()}}}});
    EXPECT_EQ(marcas->ler("a"), (MarcaDeMensagens{500, {}, "5599"}));

    // A mark from before the number was known takes it at the next readiness.
    marcas->gravar("b", {7, {}, ""});
    recuperacao.pedir("b", "5512");
    EXPECT_EQ(marcas->ler("b")->numero, "5512");
}

}  // namespace
}  // namespace miru::canal
