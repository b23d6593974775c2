// The Windows install step of an update: only a Windows executable is taken; it is written to a
// new file of the temporary folder and started in passive mode.
#include "plataforma/win32/instalador.h"

#include <thread>

#include "plataforma/win32/plataforma_win32.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "plataforma/variaveis.h"
#include "plataforma/win32/texto.h"

namespace miru::plataforma::win32 {
namespace {

std::string ler_binario(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
}

std::filesystem::path ao_lado_do_programa(const wchar_t* nome) {
    wchar_t programa[MAX_PATH]{};
    GetModuleFileNameW(nullptr, programa, MAX_PATH);
    return std::filesystem::path(programa).parent_path() / nome;
}

TEST(AtualizacaoWin32, SoExecutavelDoWindows) {
    const std::string real = ler_binario(ao_lado_do_programa(L"instalador-falso.exe"));
    ASSERT_GT(real.size(), 0x40u);
    EXPECT_TRUE(conferir_formato_windows(real).ok());
    std::string pe_fora = real;
    pe_fora[0x3C] = '\xff', pe_fora[0x3D] = '\xff', pe_fora[0x3E] = '\xff', pe_fora[0x3F] = '\x7f';
    std::string pe_apagado = real;
    const auto pe = static_cast<unsigned char>(real[0x3C]) | static_cast<unsigned char>(real[0x3D]) << 8;
    pe_apagado[pe] = 'X';
    struct Caso {
        const char* nome;
        std::string pacote;
    };
    const Caso casos[] = {
        {"executavel Linux", std::string("\x7f" "ELF") + std::string(100, '\0')},
        {"pacote Debian", std::string("!<arch>\ndebian-binary   ") + std::string(100, ' ')},
        {"vazio", ""},
        {"so o MZ", "MZ"},
        {"cabecalho PE alem do fim", pe_fora},
        {"sem a assinatura PE", pe_apagado},
        {"zip", std::string("PK\x03\x04") + std::string(100, '\0')},
    };
    for (const auto& caso : casos) {
        auto r = conferir_formato_windows(caso.pacote);
        ASSERT_FALSE(r.ok()) << caso.nome;
        EXPECT_EQ(r.erro(), "o pacote de atualizacao nao e um executavel do Windows") << caso.nome;
    }
}

// The installer is kept, and run (passive) when the client ends or starts next: once, from a file of
// its own, without the client's secrets, bringing the client back only after a start; a newer
// update replaces a kept one; a failed install is not started at every start.
TEST(AtualizacaoWin32, InstaladorGuardadoEIniciadoPassivoUmaVez) {
    teste::PastaTemporaria pasta;
    teste::Ambiente ambiente;
    const auto saida = pasta / "linha-de-comando.txt";
    ambiente.definir("MIRU_TESTE_SAIDA_DO_INSTALADOR", estreito(saida.wstring()));
    ambiente.definir("MIRU_CLIENTE_TOKEN", "tok-secreto");
    const std::string pacote = ler_binario(ao_lado_do_programa(L"instalador-falso.exe"));
    const auto guardados = pasta / "atualizacao";

    auto nada = [&] {
        auto r = iniciar_instalador_guardado(guardados, true);
        return r.ok() && !*r;
    };
    // The command line the stand-in installer was started with.
    auto iniciar_e_ler = [&](bool reabrir) -> std::wstring {
        std::filesystem::remove(saida);
        auto iniciado = iniciar_instalador_guardado(guardados, reabrir);
        EXPECT_TRUE(iniciado.ok()) << iniciado.erro();
        EXPECT_TRUE(iniciado.ok() && *iniciado);
        EXPECT_TRUE(teste::ate_que([&] { return std::filesystem::exists(saida) && std::filesystem::file_size(saida) > 0; }));
        const std::string linha = ler_binario(saida);
        return {reinterpret_cast<const wchar_t*>(linha.data()), linha.size() / sizeof(wchar_t)};
    };
    EXPECT_TRUE(nada());  // nothing kept
    ASSERT_TRUE(guardar_instalador(pacote, guardados).ok());
    ASSERT_TRUE(guardar_instalador(pacote, guardados).ok());  // a newer one replaces it
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(guardados), std::filesystem::directory_iterator()), 1);
    EXPECT_FALSE(std::filesystem::exists(saida));  // kept, not started

    // At a start: the installer brings the new client back when done.
    const std::wstring recebida = iniciar_e_ler(true);
    EXPECT_TRUE(recebida.starts_with(L"\"" + guardados.wstring() + L"\\MIRU-Cliente-atualizacao-em-curso-")) << estreito(recebida);
    // Started without the channel token, which stays the client's.
    EXPECT_TRUE(recebida.ends_with(L".exe\" /PASSIVO")) << estreito(recebida);
    EXPECT_EQ(ler_variavel("MIRU_CLIENTE_TOKEN"), "tok-secreto");
    EXPECT_TRUE(nada());  // only once

    // At the seller's quit: the client stays closed.
    ASSERT_TRUE(guardar_instalador(pacote, guardados).ok());
    const std::wstring ao_sair = iniciar_e_ler(false);
    EXPECT_TRUE(ao_sair.ends_with(L".exe\" /PASSIVO /SEM_ABRIR")) << estreito(ao_sair);

    auto recusado = guardar_instalador("\x7f" "ELF...", guardados);
    ASSERT_FALSE(recusado.ok());
    EXPECT_EQ(recusado.erro(), "o pacote de atualizacao nao e um executavel do Windows");
}

// The update step keeps the seam's contract: it returns, and the client goes on (it used to end
// the process at once from the update task's thread).
TEST(AtualizacaoWin32, InstalarRetornaEOClienteContinua) {
    if (!ler_variavel("MIRU_WINE_PREFIXO_PROPRIO")) GTEST_SKIP() << "writes to %APPDATA%: only in the test prefix";
    PlataformaWin32 p(false);
    const auto guardados = p.pasta_da_atualizacao();
    std::filesystem::remove_all(guardados);
    const std::string pacote = ler_binario(ao_lado_do_programa(L"instalador-falso.exe"));
    std::thread([&] {
        auto instalado = p.instalar_atualizacao({"0.2.0", pacote});
        ASSERT_TRUE(instalado.ok()) << instalado.erro();
        EXPECT_FALSE(*instalado) << "the installer runs at the quit: nothing is left to the seller";
    }).join();
    EXPECT_TRUE(std::filesystem::exists(guardados / "MIRU-Cliente-atualizacao.exe"));
    std::filesystem::remove_all(guardados);
}

}  // namespace
}  // namespace miru::plataforma::win32
