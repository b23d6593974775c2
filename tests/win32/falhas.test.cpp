// The crash report of an unhandled exception or an abort(): a text line and a minidump, written by
// a real crashing process (this program again, with the filter installed), which still ends with
// the exception's code (an abort: the C runtime's 3).
#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "main/falha_de_teste.h"
#include "plataforma/falhas.h"
#include "plataforma/variaveis.h"
#include "plataforma/win32/texto.h"

#include <windows.h>

namespace miru::plataforma {
namespace {

namespace fs = std::filesystem;
using diagnostico::FalhaDeTeste;

constexpr const char* kVariavelDoRelatorio = "MIRU_TESTE_RELATORIO_DE_FALHA";
constexpr const char* kVariavelDaFalha = "MIRU_TESTE_FALHA";

// Runs only as the child below: installs the filter and crashes.
TEST(FalhasWin32, Filho) {
    const auto relatorio = ler_variavel(kVariavelDoRelatorio);
    const auto falha = ler_variavel(kVariavelDaFalha);
    if (!relatorio || !falha) GTEST_SKIP() << "only as the crashing process of the test below";
    if (!instalar_relatorio_de_falhas(fs::path(win32::largo(*relatorio)), "MIRU Cliente teste\n")) ExitProcess(3);
    diagnostico::falhar_para_teste(*falha == "pilha"     ? FalhaDeTeste::pilha_esgotada
                                   : *falha == "abortar" ? FalhaDeTeste::abortar
                                                         : FalhaDeTeste::acesso_invalido);
}

DWORD falhar_num_filho(const fs::path& relatorio, const std::string& falha) {
    wchar_t programa[MAX_PATH]{};
    GetModuleFileNameW(nullptr, programa, MAX_PATH);
    std::wstring linha = L"\"" + std::wstring(programa) + L"\" --gtest_filter=FalhasWin32.Filho";
    definir_variavel(kVariavelDoRelatorio, win32::estreito(relatorio.wstring()));
    definir_variavel(kVariavelDaFalha, falha);
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION processo{};
    const BOOL iniciado = CreateProcessW(programa, linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                         &inicio, &processo);
    definir_variavel(kVariavelDoRelatorio, std::nullopt);
    definir_variavel(kVariavelDaFalha, std::nullopt);
    if (!iniciado) return 999;
    WaitForSingleObject(processo.hProcess, 120000);
    DWORD codigo = 998;
    GetExitCodeProcess(processo.hProcess, &codigo);
    CloseHandle(processo.hThread);
    CloseHandle(processo.hProcess);
    return codigo;
}

TEST(FalhasWin32, ExcecaoNaoTratadaDeixaLinhaEMinidump) {
    struct Caso {
        const char* falha;
        DWORD codigo;
        const char* linha;
    };
    for (const auto& caso : {Caso{"segv", 0xC0000005, "excecao: 0xC0000005 em 0x"},
                             Caso{"pilha", 0xC00000FD, "excecao: 0xC00000FD em 0x"},
                             Caso{"abortar", 3, "abort() no fio "}}) {
        SCOPED_TRACE(caso.falha);
        teste::PastaTemporaria raiz;
        const auto relatorio = raiz / "registros" / "falha-x.txt";
        EXPECT_EQ(falhar_num_filho(relatorio, caso.falha), caso.codigo);

        ASSERT_TRUE(fs::exists(relatorio));
        const std::string texto = teste::ler(relatorio);
        EXPECT_EQ(texto.rfind("MIRU Cliente teste\n", 0), 0u) << texto;
        EXPECT_NE(texto.find(caso.linha), std::string::npos) << texto;
        // A minidump: "MDMP", then streams (the threads, the modules, the exception) after it.
        const auto minidump = raiz / "registros" / "falha-x.dmp";
        ASSERT_TRUE(fs::exists(minidump));
        const std::string dump = teste::ler(minidump);
        EXPECT_EQ(dump.substr(0, 4), "MDMP");
        EXPECT_GT(dump.size(), 1000u);
    }
}

}  // namespace
}  // namespace miru::plataforma
