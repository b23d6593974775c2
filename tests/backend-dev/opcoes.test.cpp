#include "backend-dev/opcoes.h"

#include <gtest/gtest.h>

namespace miru::simulador {
namespace {

TEST(Opcoes, LeAsOpcoesNasDuasFormas) {
    // A value may follow its option as the next argument or after "=", while --sem-recuperacao
    // takes none and switches recuperacao off.
    auto opcoes = ler_opcoes({"--porta", "8787", "--whatsapp=/tmp/wa", "--enderecos", "/tmp/e.env", "--sem-recuperacao"});
    ASSERT_TRUE(opcoes) << opcoes.erro();
    EXPECT_EQ(opcoes->porta, 8787);
    EXPECT_EQ(opcoes->pasta_whatsapp, "/tmp/wa");
    EXPECT_EQ(opcoes->arquivo_de_enderecos, std::filesystem::path("/tmp/e.env"));
    EXPECT_FALSE(opcoes->recuperacao);
    EXPECT_FALSE(opcoes->ajuda);

    auto padrao = ler_opcoes({});
    ASSERT_TRUE(padrao);
    EXPECT_EQ(padrao->porta, 0);
    EXPECT_EQ(padrao->pasta_whatsapp.filename(), "whatsapp-simulado");
    EXPECT_TRUE(ler_opcoes({"-p", "0", "-h"})->ajuda);
}

TEST(Opcoes, RecusaValoresRuinsDizendoQual) {
    // 65536 is one past the highest port, and "8a" is refused although it begins with a digit.
    // Messages name the option as it was typed, "-p" and not "--porta".
    const std::pair<std::vector<std::string>, const char*> casos[] = {
        {{"--porta", "65536"}, "--porta precisa de um numero de 0 a 65535, nao \"65536\""},
        {{"--porta=8a"}, "--porta precisa de um numero de 0 a 65535, nao \"8a\""},
        {{"--porta="}, "--porta precisa de um numero de 0 a 65535, nao \"\""},
        {{"-p"}, "-p precisa de um valor"},
        {{"--verbose"}, "opcao desconhecida: --verbose (veja --help)"},
    };
    for (const auto& [argumentos, texto] : casos) {
        SCOPED_TRACE(texto);
        auto opcoes = ler_opcoes(argumentos);
        ASSERT_FALSE(opcoes);
        EXPECT_EQ(opcoes.erro(), texto);
    }
}

TEST(Opcoes, EnderecosImpressosSaoLinhasNomeValor) {
    auto texto = texto_dos_enderecos(4321);
    EXPECT_NE(texto.find("MIRU_BACKEND_PORTA=4321\n"), std::string::npos);
    EXPECT_NE(texto.find("MIRU_CLIENTE_API_URL=http://127.0.0.1:4321\n"), std::string::npos);
    EXPECT_NE(texto.find("MIRU_CLIENTE_CANAL_URL=ws://127.0.0.1:4321/v1/canal-cliente\n"), std::string::npos);
    EXPECT_NE(texto.find("MIRU_CLIENTE_URL=http://localhost:4321/whatsapp/\n"), std::string::npos);
    EXPECT_NE(texto.find("MIRU_CLIENTE_DOWNLOAD_URL=http://127.0.0.1:4321/atualizacoes\n"), std::string::npos);
    // Every other line is a comment, so a shell can source the whole text.
    std::size_t inicio = 0;
    while (inicio < texto.size()) {
        auto fim = texto.find('\n', inicio);
        auto linha = texto.substr(inicio, fim - inicio);
        EXPECT_TRUE(linha.starts_with("#") || linha.find('=') != std::string::npos) << linha;
        inicio = fim + 1;
    }
}

}  // namespace
}  // namespace miru::simulador
