// The Linux install step: the AppImage the client runs from is replaced atomically.
#include "atualizacao/instalacao.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "apoio/apoio.h"

namespace miru::atualizacao {
namespace {

// The literal is split because E is a hex digit: written in one piece, the escape would run on as
// \x7fE.
const std::string kElf = std::string("\x7f" "ELF") + "novo";

std::size_t entradas(const std::filesystem::path& pasta) {
    // The empty braces become a default directory_iterator, which is the end iterator. The count
    // covers direct children, without descending into subfolders.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(pasta), {}));
}

TEST(Instalacao, SubstituiOAppImageAtomicamente) {
    teste::PastaTemporaria pasta;
    const auto appimage = pasta / "MIRU.AppImage";
    teste::escrever(appimage, "\x7f" "ELFantigo");
    teste::Ambiente ambiente;
    ambiente.definir("APPIMAGE", appimage.string());

    ASSERT_TRUE(instalar_appimage(kElf).ok());
    EXPECT_EQ(teste::ler(appimage), kElf);
    struct stat st {};
    ASSERT_EQ(::stat(appimage.c_str(), &st), 0);
    // escrever creates the old file without execute bits, so 0755 has to come from the install
    // step.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    // One entry means that the replacement left no temporary file beside the target.
    EXPECT_EQ(entradas(pasta.caminho()), 1u);
}

TEST(Instalacao, RecusasDeixamOAppImageIntacto) {
    teste::PastaTemporaria pasta;
    const auto appimage = pasta / "MIRU.AppImage";
    teste::escrever(appimage, "original");
    // One Ambiente serves all the cases: it keeps the value from before the first change, so the
    // loop can set and remove APPIMAGE freely.
    teste::Ambiente ambiente;
    struct Caso {
        const char* nome;
        std::optional<std::string> variavel;
        std::string pacote;
        std::string erro;
    };
    const Caso casos[] = {
        {"nao e ELF", appimage.string(), "MZ\x90\x00 instalador", "o pacote de atualizacao nao e um executavel ELF"},
        {"vazio", appimage.string(), "", "o pacote de atualizacao nao e um executavel ELF"},
        {"sem APPIMAGE", std::nullopt, kElf, "o cliente nao roda de um AppImage; atualize-o pelo pacote da distribuicao"},
        {"APPIMAGE relativo", "MIRU.AppImage", kElf, "APPIMAGE nao aponta para um arquivo: MIRU.AppImage"},
        {"APPIMAGE e uma pasta", pasta.caminho().string(), kElf,
         "APPIMAGE nao aponta para um arquivo: " + pasta.caminho().string()},
    };
    for (const auto& caso : casos) {
        if (caso.variavel) ambiente.definir("APPIMAGE", *caso.variavel);
        else ambiente.remover("APPIMAGE");
        auto r = instalar_appimage(caso.pacote);
        ASSERT_FALSE(r.ok()) << caso.nome;
        EXPECT_EQ(r.erro(), caso.erro) << caso.nome;
        // The target is read back in each case, even where APPIMAGE did not point at it, and the
        // entry count shows that no stray file was created in its folder.
        EXPECT_EQ(teste::ler(appimage), "original") << caso.nome;
        EXPECT_EQ(entradas(pasta.caminho()), 1u) << caso.nome;
    }
}

// When the rename cannot happen, the temporary file goes away and the target stays as it was.
TEST(Instalacao, FalhaNoMeioNaoDeixaRastro) {
    teste::PastaTemporaria pasta;
    const auto alvo = pasta / "ocupado";
    std::filesystem::create_directories(alvo / "dentro");  // a non-empty folder cannot be renamed over
    auto r = substituir_executavel(alvo, kElf);
    ASSERT_FALSE(r.ok());
    // The text after the colon is the reason for the failure; it is printed on a mismatch but not
    // compared.
    EXPECT_TRUE(r.erro().starts_with("substituir " + alvo.string() + ": ")) << r.erro();
    EXPECT_EQ(entradas(pasta.caminho()), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(alvo / "dentro"));

    // Here the parent folder is missing, so there is nowhere to put a file next to the target.
    auto sem_pasta = substituir_executavel(pasta / "nao-existe" / "x", kElf);
    EXPECT_FALSE(sem_pasta.ok());
}

}  // namespace
}  // namespace miru::atualizacao
