// Private folders and files: what another user of the same computer could read or plant.
#include "plataforma/posix/pastas.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"

namespace miru::plataforma::posix {
namespace {

namespace fs = std::filesystem;
using teste::PastaTemporaria;

// Uses lstat, so a symbolic link reports its own mode and not its target's. The mask drops the
// file type but keeps the setuid, setgid and sticky bits, so comparing with 0700 also shows those
// are clear.
unsigned modo(const fs::path& p) {
    struct stat info {};
    EXPECT_EQ(::lstat(p.c_str(), &info), 0) << p;
    return info.st_mode & 07777;
}

TEST(PastaDeDados, CriadaOuFechadaAoUsuario) {
    PastaTemporaria raiz;
    {
        teste::CapturaDeLog log;
        const auto nova = raiz / "a" / "b" / "br.com.miru.cliente";
        auto r = tornar_privada(nova);
        ASSERT_TRUE(r.ok()) << r.erro();
        // False means no existing folder had to be closed, which is also why nothing is logged.
        EXPECT_FALSE(*r);
        EXPECT_EQ(modo(nova), 0700u);
        EXPECT_TRUE(log.linhas().empty());
    }
    // A folder left open by an older version, with what WebKit and the client wrote into it.
    const auto aberta = raiz / "aberta";
    teste::escrever(aberta / "token-canal", "t");
    teste::escrever(aberta / "sessoes" / "a" / "IndexedDB" / "chaves.sqlite3", "k");
    teste::escrever(raiz / "de-fora", "x");
    // The link leads to a file outside the folder. Following it while closing the tree would turn
    // that file's 0644 into 0600.
    fs::create_symlink(raiz / "de-fora", aberta / "ligacao");
    // Modes are set explicitly so that the starting state does not depend on the umask of whoever
    // runs the tests.
    for (const auto& p : {aberta, aberta / "sessoes", aberta / "sessoes" / "a", aberta / "sessoes" / "a" / "IndexedDB"})
        fs::permissions(p, fs::perms(0755));
    fs::permissions(aberta / "token-canal", fs::perms(0644));
    fs::permissions(aberta / "sessoes" / "a" / "IndexedDB" / "chaves.sqlite3", fs::perms(0666));
    fs::permissions(raiz / "de-fora", fs::perms(0644));
    ASSERT_EQ(permissoes_mais_abertas(aberta) & fs::perms::others_read, fs::perms::others_read);

    teste::CapturaDeLog log;
    auto r = tornar_privada(aberta);
    ASSERT_TRUE(r.ok()) << r.erro();
    EXPECT_TRUE(*r);
    EXPECT_EQ(modo(aberta), 0700u);
    // Exactly 0700 even though the tree holds a symbolic link, whose own mode reads 0777 on Linux;
    // the link must not count as an opening.
    EXPECT_EQ(permissoes_mais_abertas(aberta), fs::perms(0700));
    // Files lose the execute bit as well: folders go from 0755 to 0700, this file from 0666 to
    // 0600.
    EXPECT_EQ(modo(aberta / "sessoes" / "a" / "IndexedDB" / "chaves.sqlite3"), 0600u);
    EXPECT_EQ(modo(raiz / "de-fora"), 0644u);  // the link is not followed
    EXPECT_EQ(log.linhas(), std::vector<std::string>{
                                "[miru] a pasta de dados estava aberta a outros usuarios; agora so o usuario a le: " +
                                aberta.string()});

    teste::escrever(raiz / "arquivo", "x");
    // A regular file under the requested name is an error; it is not replaced by a folder.
    EXPECT_FALSE(tornar_privada(raiz / "arquivo").ok());
}

TEST(ArquivoNovo, NemLigacaoNemArquivoExistente) {
    PastaTemporaria raiz;
    teste::escrever(raiz / "do-vendedor", "importante");
    fs::create_symlink(raiz / "do-vendedor", raiz / "icone.png");
    teste::escrever(raiz / "existente.png", "antigo");
    // Both names are taken, one by a link and one by a file. The refusal must also leave the old
    // contents whole, including those behind the link.
    for (const char* nome : {"icone.png", "existente.png"})
        EXPECT_FALSE(gravar_arquivo_novo(raiz / nome, "PNG").ok()) << nome;
    EXPECT_EQ(teste::ler(raiz / "do-vendedor"), "importante");
    EXPECT_EQ(teste::ler(raiz / "existente.png"), "antigo");

    ASSERT_TRUE(gravar_arquivo_novo(raiz / "novo.png", "PNG").ok());
    EXPECT_EQ(teste::ler(raiz / "novo.png"), "PNG");
    EXPECT_EQ(modo(raiz / "novo.png"), 0600u);

    auto pasta = nova_pasta_privada(raiz.caminho(), "miru-cliente-");
    ASSERT_TRUE(pasta.ok()) << pasta.erro();
    EXPECT_EQ(modo(*pasta), 0700u);
    // The same prefix twice gives two different folders, so the prefix is only the start of the
    // name.
    EXPECT_NE(*nova_pasta_privada(raiz.caminho(), "miru-cliente-"), *pasta);
}

TEST(PastaDeExecucao, SoUmaPastaQueNinguemMaisAcessa) {
    PastaTemporaria raiz;
    const auto boa = raiz / "run";
    fs::create_directory(boa);
    fs::permissions(boa, fs::perms(0700));
    const auto aberta = raiz / "aberta";
    fs::create_directory(aberta);
    fs::permissions(aberta, fs::perms(0777));
    // The target would pass on its own, so this case is refused purely for being a link.
    fs::create_symlink(boa, raiz / "ligacao");

    struct Caso {
        const char* nome;
        // Without a value the variable is removed from the environment, which is not the same as
        // setting it to an empty string.
        std::optional<std::string> variavel;
        bool usada;
    };
    const Caso casos[] = {
        {"sem XDG_RUNTIME_DIR", std::nullopt, false},
        {"relativa", "run", false},
        {"aberta a outros", aberta.string(), false},
        {"uma ligacao", (raiz / "ligacao").string(), false},
        {"inexistente", (raiz / "nao-ha").string(), false},
        {"a do usuario", boa.string(), true},
    };
    for (const auto& caso : casos) {
        teste::Ambiente ambiente;
        if (caso.variavel) ambiente.definir("XDG_RUNTIME_DIR", *caso.variavel);
        else ambiente.remover("XDG_RUNTIME_DIR");
        EXPECT_EQ(pasta_de_execucao("app").has_value(), caso.usada) << caso.nome;
    }
    teste::Ambiente ambiente;
    ambiente.definir("XDG_RUNTIME_DIR", boa.string());
    // This subfolder was created by the last case of the loop, the one accepted; that case has to
    // run before this check.
    EXPECT_EQ(modo(boa / "app"), 0700u);
    // An open subfolder is repaired, going from 0755 back to 0700 on the next call, whereas an
    // open runtime folder, as in the 0777 case above, is turned down.
    fs::permissions(boa / "app", fs::perms(0755));
    EXPECT_EQ(pasta_de_execucao("app"), boa / "app");
    EXPECT_EQ(modo(boa / "app"), 0700u);
    // Its name taken by a link (planted, or left by anything else): not used.
    fs::create_symlink(aberta, boa / "plantada");
    EXPECT_EQ(pasta_de_execucao("plantada"), std::nullopt);
}

}  // namespace
}  // namespace miru::plataforma::posix
