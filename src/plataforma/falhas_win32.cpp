#include "plataforma/falhas.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>

#include <windows.h>
// After windows.h, which it needs.
#include <dbghelp.h>

#include "plataforma/arquivo_anexavel.h"
#include "plataforma/win32/texto.h"

namespace miru::plataforma {

namespace {

// Made at install time. The report is written by a thread of its own, waiting from the start:
// the crashing thread may have no stack left (an overflow) and dbghelp wants to walk it from
// outside.
std::wstring* g_texto = nullptr;
std::wstring* g_minidump = nullptr;
std::string* g_cabecalho = nullptr;
HANDLE g_pedido = nullptr;
HANDLE g_pronto = nullptr;
EXCEPTION_POINTERS* g_excecao = nullptr;
DWORD g_fio_da_falha = 0;
LONG g_relatando = 0;

constexpr DWORD kPrazoDoRelatorio = 60'000;
// abort() (and std::terminate, an escaped C++ exception) never reaches the exception filter: the
// C runtime ends the process with this code after its SIGABRT handler.
constexpr UINT kCodigoDoAbort = 3;

HANDLE criar_novo(const std::wstring& caminho) {
    return ::CreateFileW(caminho.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void escrever(HANDLE arquivo, const char* texto, DWORD tamanho) {
    DWORD escrito = 0;
    while (tamanho > 0 && ::WriteFile(arquivo, texto, tamanho, &escrito, nullptr) && escrito > 0) {
        texto += escrito;
        tamanho -= escrito;
    }
}

void relatar() {
    const EXCEPTION_RECORD* registro = g_excecao ? g_excecao->ExceptionRecord : nullptr;
    if (HANDLE texto = criar_novo(*g_texto); texto != INVALID_HANDLE_VALUE) {
        escrever(texto, g_cabecalho->data(), static_cast<DWORD>(g_cabecalho->size()));
        char linha[160];
        const int n = registro ? std::snprintf(linha, sizeof linha, "excecao: 0x%08lX em 0x%p; minidump ao lado (.dmp)\n",
                                               registro->ExceptionCode, registro->ExceptionAddress)
                               : std::snprintf(linha, sizeof linha, "abort() no fio %lu; minidump ao lado (.dmp)\n",
                                               g_fio_da_falha);
        if (n > 0) escrever(texto, linha, static_cast<DWORD>(std::min<int>(n, sizeof linha - 1)));
        ::CloseHandle(texto);
    }
    if (HANDLE minidump = criar_novo(*g_minidump); minidump != INVALID_HANDLE_VALUE) {
        MINIDUMP_EXCEPTION_INFORMATION excecao{g_fio_da_falha, g_excecao, FALSE};
        ::MiniDumpWriteDump(::GetCurrentProcess(), ::GetCurrentProcessId(), minidump,
                            MiniDumpNormal,
                            g_excecao ? &excecao : nullptr, nullptr, nullptr);
        ::CloseHandle(minidump);
    }
}

DWORD WINAPI escritor(void*) {
    ::WaitForSingleObject(g_pedido, INFINITE);
    relatar();
    ::SetEvent(g_pronto);
    return 0;
}

// Hands the report to the writer thread and waits for it (null: an abort, no exception).
void pedir_relatorio(EXCEPTION_POINTERS* excecao) {
    // A second thread crashing meanwhile does not write over the first one's report.
    if (::InterlockedExchange(&g_relatando, 1) == 0) {
        g_excecao = excecao;
        g_fio_da_falha = ::GetCurrentThreadId();
        ::SetEvent(g_pedido);
        ::WaitForSingleObject(g_pronto, kPrazoDoRelatorio);
    }
}

void ao_abortar(int) {
    pedir_relatorio(nullptr);
    ::TerminateProcess(::GetCurrentProcess(), kCodigoDoAbort);
}

LONG WINAPI ao_falhar(EXCEPTION_POINTERS* excecao) {
    pedir_relatorio(excecao);
    // The process ends with the exception's code as its exit code, as Windows ends it, but
    // without the system's own crash dialog: the next start tells the seller. (Ended here rather
    // than by returning EXCEPTION_EXECUTE_HANDLER: after a stack overflow Wine then exits with 0.)
    const auto* registro = excecao ? excecao->ExceptionRecord : nullptr;
    ::TerminateProcess(::GetCurrentProcess(), registro ? registro->ExceptionCode : 1);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

Resultado<void> instalar_relatorio_de_falhas(const std::filesystem::path& relatorio, std::string_view cabecalho) {
    if (auto pasta = criar_pasta_privada(relatorio.parent_path()); !pasta) return pasta;
    auto minidump = relatorio;
    minidump.replace_extension(".dmp");
    g_texto = new std::wstring(relatorio.wstring());
    g_minidump = new std::wstring(minidump.wstring());
    g_cabecalho = new std::string(cabecalho);
    g_pedido = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_pronto = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!g_pedido || !g_pronto) return erro("CreateEvent: " + win32::mensagem_do_sistema(::GetLastError()));
    HANDLE fio = ::CreateThread(nullptr, 0, escritor, nullptr, 0, nullptr);
    if (!fio) return erro("CreateThread: " + win32::mensagem_do_sistema(::GetLastError()));
    ::CloseHandle(fio);
    ::SetUnhandledExceptionFilter(ao_falhar);
    std::signal(SIGABRT, ao_abortar);
    return sucesso();
}

void preparar_fio_para_falhas() {}

}  // namespace miru::plataforma
