// The credential files: atomic replacement, owner-only mode, and a failed write that keeps the
// stored token.
#include "auth/armazem.h"

#include <csignal>
#include <optional>

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include "apoio/apoio.h"

namespace miru::auth {
namespace {

#ifndef _WIN32  // owner-only modes are POSIX's; on Windows the profile's ACL does that job
unsigned modo(const std::filesystem::path& arquivo) {
    struct stat st {};
    EXPECT_EQ(::stat(arquivo.c_str(), &st), 0) << arquivo;
    return st.st_mode & 0777;
}
#endif

std::size_t entradas(const std::filesystem::path& pasta) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(pasta), {}));
}

TEST(Armazem, EscritaAtomicaSubstituiComModoDoDono) {
    teste::PastaTemporaria pasta;
    const auto arquivo = pasta / "token-canal";
    teste::escrever(arquivo, "antigo e mais longo");
#ifndef _WIN32
    ::chmod(arquivo.c_str(), 0644);
#endif
    ASSERT_TRUE(escrever_atomico(arquivo, "novo").ok());
    EXPECT_EQ(teste::ler(arquivo), "novo");
#ifndef _WIN32
    EXPECT_EQ(modo(arquivo), 0600u);
#endif
    EXPECT_EQ(entradas(pasta.caminho()), 1u);  // no temporary file left behind

    ASSERT_TRUE(escrever_atomico(arquivo, "").ok());
    EXPECT_EQ(teste::ler(arquivo), "");
}

#ifndef _WIN32  // the file size limit is POSIX's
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
#endif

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
