// The credential files: atomic replacement, owner-only mode, and a failed write that keeps the
// stored token.
#include "auth/armazem.h"

#include <csignal>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "apoio/apoio.h"

namespace miru::auth {
namespace {

unsigned modo(const std::filesystem::path& arquivo) {
    struct stat st {};
    EXPECT_EQ(::stat(arquivo.c_str(), &st), 0) << arquivo;
    return st.st_mode & 0777;
}

std::size_t entradas(const std::filesystem::path& pasta) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(pasta), {}));
}

TEST(Armazem, EscritaAtomicaSubstituiComModoDoDono) {
    teste::PastaTemporaria pasta;
    const auto arquivo = pasta / "token-canal";
    teste::escrever(arquivo, "antigo e mais longo");
    ::chmod(arquivo.c_str(), 0644);
    ASSERT_TRUE(escrever_atomico(arquivo, "novo").ok());
    EXPECT_EQ(teste::ler(arquivo), "novo");
    EXPECT_EQ(modo(arquivo), 0600u);
    EXPECT_EQ(entradas(pasta.caminho()), 1u);  // no temporary file left behind

    ASSERT_TRUE(escrever_atomico(arquivo, "").ok());
    EXPECT_EQ(teste::ler(arquivo), "");
}

// A write that fails half-way (here: the file size limit) must leave the stored token whole; a
// truncate-then-write would have lost it.
TEST(Armazem, EscritaQueFalhaPreservaOTokenGuardado) {
    teste::PastaTemporaria pasta;
    const std::optional<std::filesystem::path> dados = pasta.caminho();
    teste::escrever(pasta / "token-canal", "tok-guardado");

    std::signal(SIGXFSZ, SIG_IGN);
    rlimit antigo{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antigo), 0);
    rlimit pequeno = antigo;
    pequeno.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &pequeno), 0);
    auto escrita = escrever_atomico(pasta / "token-canal", "um-token-novo-bem-maior-que-o-limite");
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &antigo), 0);

    ASSERT_FALSE(escrita.ok());
    EXPECT_EQ(escrita.erro(), "escrever: File too large");
    EXPECT_EQ(teste::ler(pasta / "token-canal"), "tok-guardado");
    EXPECT_EQ(ler_token_guardado(dados), "tok-guardado");
    EXPECT_EQ(entradas(pasta.caminho()), 1u);
}

TEST(Armazem, GuardarCriaAPastaEApagarToleraAusencia) {
    teste::PastaTemporaria pasta;
    const std::optional<std::filesystem::path> dados = pasta / "a/b";
    guardar_token(dados, "\ttok\n");
    EXPECT_EQ(teste::ler(*dados / "token-canal"), "\ttok\n");
    EXPECT_EQ(ler_token_guardado(dados), "tok");
    EXPECT_TRUE(apagar_token_guardado(dados).ok());
    EXPECT_FALSE(ler_token_guardado(dados));
    EXPECT_TRUE(apagar_token_guardado(dados).ok());
    EXPECT_TRUE(apagar_token_guardado(std::nullopt).ok());
}

}  // namespace
}  // namespace miru::auth
