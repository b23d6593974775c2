#include "servicos/ambiente.h"

#include <gtest/gtest.h>

#include "apoio/apoio.h"

namespace miru {
namespace {

using teste::Ambiente;

struct CasoDeLeitura {
    const char* nome;
    std::optional<std::string> valor;  // nullopt: unset
    std::optional<std::string> esperado;
};

TEST(Ambiente, RegraGeralDeLeitura) {
    const CasoDeLeitura casos[] = {
        {"nao definida", std::nullopt, std::nullopt},
        {"vazia", "", std::nullopt},
        {"so espacos", "   \t\n", std::nullopt},
        {"espaco unicode (NBSP, ideografico)", "\u00a0\u3000", std::nullopt},
        {"aparada dos dois lados", "  abc \u2003", "abc"},
        {"espaco interno mantido", " a b ", "a b"},
        {"UTF-8 invalido", "abc\xff", std::nullopt},
        {"sobrelongo", "\xc0\xaf", std::nullopt},
        {"surrogate codificado", "\xed\xa0\x80", std::nullopt},
        {"multibyte valido", "\u00e7\u00e3o", "\u00e7\u00e3o"},
    };
    for (const auto& caso : casos) {
        Ambiente ambiente;
        if (caso.valor) ambiente.definir("MIRU_TESTE_VAR", *caso.valor);
        else ambiente.remover("MIRU_TESTE_VAR");
        EXPECT_EQ(ambiente::ler("MIRU_TESTE_VAR"), caso.esperado) << caso.nome;
    }
}

TEST(Ambiente, PadroesQuandoNaoDefinidas) {
    Ambiente ambiente;
    for (const char* nome : {"MIRU_CLIENTE_TOKEN", "MIRU_CLIENTE_API_URL", "MIRU_CLIENTE_CANAL_URL",
                             "MIRU_CLIENTE_DOWNLOAD_URL", "MIRU_CLIENTE_URL", "MIRU_CLIENTE_PROXY",
                             "COMPUTERNAME"})
        ambiente.remover(nome);
    EXPECT_EQ(ambiente::token(), std::nullopt);
    EXPECT_EQ(ambiente::endereco_api(), ambiente::kApiPadrao);
    EXPECT_EQ(ambiente::endereco_canal(), ambiente::kCanalPadrao);
    EXPECT_EQ(ambiente::endereco_manifesto(), std::string(ambiente::kDownloadPadrao) + "/latest.json");
    EXPECT_EQ(ambiente::endereco_whatsapp(), ambiente::kWhatsappPadrao);
    EXPECT_EQ(ambiente::nome_do_computador(), "Maquina da vendedora");
    EXPECT_EQ(ambiente::proxy(), std::nullopt);
}

TEST(Ambiente, LidaNoMomentoDoUsoSemCache) {
    Ambiente ambiente;
    ambiente.definir("MIRU_CLIENTE_API_URL", "http://um");
    EXPECT_EQ(ambiente::endereco_api(), "http://um");
    ambiente.definir("MIRU_CLIENTE_API_URL", " http://dois ");
    EXPECT_EQ(ambiente::endereco_api(), "http://dois");
}

TEST(Ambiente, EnderecoDoManifestoSemBarraFinal) {
    Ambiente ambiente;
    ambiente.definir("MIRU_CLIENTE_DOWNLOAD_URL", " https://baixar.exemplo//  ");
    EXPECT_EQ(ambiente::endereco_manifesto(), "https://baixar.exemplo/latest.json");
}

TEST(Ambiente, EnderecoDoWhatsapp) {
    const std::pair<const char*, bool> casos[] = {
        {"https://web.exemplo/", true},
        {"http://localhost:3000/x", true},
        {"http://app.localhost/", true},
        {"http://localhost", true},
        {"http://localhost?x=1", true},
        {"http://a.localhost#y", true},
        {"http://LOCALHOST/", false},
        {"http://exemplo.com/", false},
        {"http://localhost.exemplo.com/", false},
        {" https://web.exemplo/", false},
        {"HTTPS://web.exemplo/", false},
        {"ftp://localhost/", false},
    };
    for (const auto& [valor, aceita] : casos) {
        Ambiente ambiente;
        ambiente.definir("MIRU_CLIENTE_URL", valor);
        EXPECT_EQ(ambiente::endereco_whatsapp(), aceita ? valor : ambiente::kWhatsappPadrao) << valor;
    }
    Ambiente ambiente;
    ambiente.definir("MIRU_CLIENTE_URL", "https://web.exemplo/\xff");
    EXPECT_EQ(ambiente::endereco_whatsapp(), ambiente::kWhatsappPadrao);
}

TEST(Ambiente, Proxy) {
    struct Caso {
        const char* nome;
        std::optional<std::string> proxy, usuario, senha;
        std::optional<std::string> servidor_esperado;
        std::optional<std::pair<std::string, std::string>> credenciais_esperadas;
    };
    const Caso casos[] = {
        {"sem proxy", std::nullopt, "u", "s", std::nullopt, std::nullopt},
        {"usuario sem proxy e ignorado", "", "u", "s", std::nullopt, std::nullopt},
        {"proxy aparado", " http://p:8080 ", std::nullopt, std::nullopt, "http://p:8080", std::nullopt},
        {"espaco interno: sem proxy", "http://p :8080", "u", "s", std::nullopt, std::nullopt},
        {"usuario vazio: sem credenciais", "http://p:8080", "", "s", "http://p:8080", std::nullopt},
        {"sem senha: sem credenciais", "http://p:8080", "u", std::nullopt, "http://p:8080", std::nullopt},
        {"senha vazia vale", "http://p:8080", "u", "", "http://p:8080", std::pair<std::string, std::string>{"u", ""}},
        {"credenciais nao aparadas", "http://p:8080", " u ", " s ", "http://p:8080",
         std::pair<std::string, std::string>{" u ", " s "}},
    };
    for (const auto& caso : casos) {
        Ambiente ambiente;
        const std::pair<const char*, const std::optional<std::string>*> vars[] = {
            {"MIRU_CLIENTE_PROXY", &caso.proxy},
            {"MIRU_CLIENTE_PROXY_USUARIO", &caso.usuario},
            {"MIRU_CLIENTE_PROXY_SENHA", &caso.senha}};
        for (const auto& [nome, valor] : vars) {
            if (*valor) ambiente.definir(nome, **valor);
            else ambiente.remover(nome);
        }
        auto proxy = ambiente::proxy();
        ASSERT_EQ(proxy.has_value(), caso.servidor_esperado.has_value()) << caso.nome;
        if (!proxy) continue;
        EXPECT_EQ(proxy->servidor, *caso.servidor_esperado) << caso.nome;
        ASSERT_EQ(proxy->credenciais.has_value(), caso.credenciais_esperadas.has_value()) << caso.nome;
        if (proxy->credenciais) {
            EXPECT_EQ(proxy->credenciais->usuario, caso.credenciais_esperadas->first) << caso.nome;
            EXPECT_EQ(proxy->credenciais->senha, caso.credenciais_esperadas->second) << caso.nome;
        }
    }
}

}  // namespace
}  // namespace miru
