// One client per user: a second start hands over to the first, which comes forward, and ends
// with code 0. The second start is a real second process (this program again).
#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "plataforma/variaveis.h"
#include "plataforma/win32/plataforma_win32.h"
#include "plataforma/win32/texto.h"

#include <sddl.h>

namespace miru::plataforma::win32 {
namespace {

constexpr const char* kVariavelDoFilho = "MIRU_TESTE_SEGUNDA_PARTIDA";

// Starts this program as a second client of `id`; returns its exit code.
DWORD segunda_partida(const std::string& id) {
    wchar_t programa[MAX_PATH]{};
    GetModuleFileNameW(nullptr, programa, MAX_PATH);
    std::wstring linha = L"\"" + std::wstring(programa) + L"\" --gtest_filter=InstanciaUnicaWin32.SegundaPartida";
    definir_variavel(kVariavelDoFilho, id);
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION processo{};
    const BOOL iniciado = CreateProcessW(programa, linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &inicio, &processo);
    definir_variavel(kVariavelDoFilho, std::nullopt);
    if (!iniciado) return 999;
    // The first must keep serving its pipe meanwhile: its messages are pumped while we wait.
    for (;;) {
        const DWORD r = MsgWaitForMultipleObjects(1, &processo.hProcess, FALSE, 30000, QS_ALLINPUT);
        if (r != WAIT_OBJECT_0 + 1) break;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    DWORD codigo = 998;
    GetExitCodeProcess(processo.hProcess, &codigo);
    CloseHandle(processo.hThread);
    CloseHandle(processo.hProcess);
    return codigo;
}

// Runs only as the child above: the second start of a client.
TEST(InstanciaUnicaWin32, SegundaPartida) {
    const auto id = ler_variavel(kVariavelDoFilho);
    if (!id) GTEST_SKIP() << "only as the second process of the test below";
    static PlataformaWin32 p(false);
    auto unica = p.instancia_unica(*id, [] {});
    ExitProcess(!unica ? 3 : *unica ? 4 : 0);  // 0: handed over, as the client's second start ends
}

TEST(InstanciaUnicaWin32, SegundaPartidaTrazAPrimeiraEEncerraComZero) {
    // Lives for the whole program: its pipe thread serves until the process ends.
    static PlataformaWin32 p(false);
    const std::string id = "br.com.miru.cliente.teste-" + std::to_string(GetCurrentProcessId());
    int chamadas = 0;
    DWORD fio = 0;
    auto unica = p.instancia_unica(id, [&] {
        ++chamadas;
        fio = GetCurrentThreadId();
    });
    ASSERT_TRUE(unica.ok()) << unica.erro();
    EXPECT_TRUE(*unica);

    EXPECT_EQ(segunda_partida(id), 0u);
    EXPECT_TRUE(teste::ate_que([&] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        return chamadas == 1;
    }));
    EXPECT_EQ(fio, GetCurrentThreadId());  // on the UI thread

    EXPECT_EQ(segunda_partida(id), 0u);  // and again: the first keeps listening
    EXPECT_TRUE(teste::ate_que([&] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        return chamadas == 2;
    }));

    // Another application id is not this client: it runs on its own.
    EXPECT_EQ(segunda_partida(id + ".outro"), 4u);
}

// The pipe's name taken before the client starts (another user may create it first): the client
// runs on, alone by its mutex, without the hand-over, and says so once.
TEST(InstanciaUnicaWin32, TuboTomadoNaoImpedeAPartida) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD tamanho = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &tamanho);
    std::string dados(tamanho, '\0');
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, dados.data(), tamanho, &tamanho));
    CloseHandle(token);
    wchar_t* sid = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(dados.data())->User.Sid, &sid));
    const std::string id = "br.com.miru.cliente.tomado-" + std::to_string(GetCurrentProcessId());
    const std::wstring caminho = L"\\\\.\\pipe\\" + largo(id) + L"." + sid;
    LocalFree(sid);
    HANDLE intruso = CreateNamedPipeW(caminho.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 64, 0, nullptr);
    ASSERT_NE(intruso, INVALID_HANDLE_VALUE);

    static PlataformaWin32 p(false);
    teste::CapturaDeLog log;
    auto unica = p.instancia_unica(id, [] {});
    ASSERT_TRUE(unica.ok()) << unica.erro();
    EXPECT_TRUE(*unica);
    const auto linhas = log.comecando_com("[miru] canal de instancia unica indisponivel (");
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_TRUE(linhas[0].ends_with("); uma segunda partida nao trara este cliente para a frente")) << linhas[0];
    CloseHandle(intruso);
}

}  // namespace
}  // namespace miru::plataforma::win32
