#include "verificador/processo.h"

#include "verificador/texto.h"

#include <vector>

#include <windows.h>

#include "plataforma/win32/texto.h"

namespace miru::verificador {

using plataforma::win32::estreito;
using plataforma::win32::largo;

struct Processo::Impl {
    PROCESS_INFORMATION info{};
    std::optional<int> fim;
};

Ambiente ambiente_atual() {
    Ambiente ambiente;
    wchar_t* bloco = GetEnvironmentStringsW();
    if (!bloco) return ambiente;
    for (const wchar_t* v = bloco; *v; v += wcslen(v) + 1) {
        const std::string par = estreito(v);
        // Entries such as "=C:=C:\x" (a drive's folder) start with '=' and are not variables.
        const auto igual = par.find('=', 1);
        if (igual != std::string::npos) ambiente[par.substr(0, igual)] = par.substr(igual + 1);
    }
    FreeEnvironmentStringsW(bloco);
    return ambiente;
}

std::filesystem::path este_programa() {
    std::wstring caminho(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, caminho.data(), static_cast<DWORD>(caminho.size()));
    caminho.resize(n);
    return caminho;
}

Processo::Processo(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Processo::~Processo() {
    encerrar();
    if (impl_->info.hProcess) CloseHandle(impl_->info.hProcess);
    if (impl_->info.hThread) CloseHandle(impl_->info.hThread);
}

Resultado<std::unique_ptr<Processo>> Processo::iniciar(const std::filesystem::path& programa, const Ambiente& ambiente,
                                                       const std::filesystem::path& saida) {
    // Windows wants the block sorted by name, case-insensitively; the map's order is close
    // enough for the variables the client reads, and CreateProcess takes it either way.
    std::wstring bloco;
    for (const auto& [nome, valor] : ambiente) {
        bloco += largo(nome + "=" + valor);
        bloco.push_back(L'\0');
    }
    bloco.push_back(L'\0');

    SECURITY_ATTRIBUTES herdavel{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE arquivo = CreateFileW(saida.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &herdavel,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (arquivo == INVALID_HANDLE_VALUE)
        return erro("nao consegui criar " + texto(saida) + ": " + plataforma::win32::mensagem_do_sistema(GetLastError()));
    // Only the log file is inherited: the relay's and the proxy's sockets are inheritable too,
    // and a copy in the client would keep the relay's port taken after the relay stops.
    SIZE_T tamanho = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &tamanho);
    std::vector<unsigned char> memoria(tamanho);
    auto* atributos = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memoria.data());
    if (!InitializeProcThreadAttributeList(atributos, 1, 0, &tamanho) ||
        !UpdateProcThreadAttribute(atributos, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &arquivo, sizeof(arquivo), nullptr, nullptr)) {
        CloseHandle(arquivo);
        return erro("nao consegui preparar o processo do cliente: " + plataforma::win32::mensagem_do_sistema(GetLastError()));
    }
    STARTUPINFOEXW inicio{};
    inicio.StartupInfo.cb = sizeof(inicio);
    inicio.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    inicio.StartupInfo.hStdInput = nullptr;
    inicio.StartupInfo.hStdOutput = arquivo;
    inicio.StartupInfo.hStdError = arquivo;
    inicio.lpAttributeList = atributos;
    std::wstring linha = L"\"" + programa.wstring() + L"\"";
    auto impl = std::make_unique<Impl>();
    const BOOL criado = CreateProcessW(programa.wstring().c_str(), linha.data(), nullptr, nullptr, TRUE,
                                       CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT, bloco.data(), nullptr,
                                       &inicio.StartupInfo, &impl->info);
    const DWORD falha = GetLastError();
    DeleteProcThreadAttributeList(atributos);
    CloseHandle(arquivo);
    if (!criado)
        return erro("nao consegui iniciar " + texto(programa) + ": " + plataforma::win32::mensagem_do_sistema(falha));
    return std::make_unique<Processo>(std::move(impl));
}

std::optional<int> Processo::codigo() {
    if (impl_->fim || !impl_->info.hProcess) return impl_->fim;
    if (WaitForSingleObject(impl_->info.hProcess, 0) == WAIT_OBJECT_0) {
        DWORD codigo = 0;
        GetExitCodeProcess(impl_->info.hProcess, &codigo);
        impl_->fim = static_cast<int>(codigo);
    }
    return impl_->fim;
}

unsigned long Processo::id() const { return impl_->info.dwProcessId; }

namespace {
BOOL CALLBACK fechar_janela_do_processo(HWND janela, LPARAM id) {
    DWORD dono = 0;
    GetWindowThreadProcessId(janela, &dono);
    if (dono == static_cast<DWORD>(id) && IsWindowVisible(janela)) PostMessageW(janela, WM_CLOSE, 0, 0);
    return TRUE;
}
}  // namespace

void Processo::encerrar() {
    if (codigo() || !impl_->info.hProcess) return;
    // The client ends when its last window closes: the seller's own way out.
    EnumWindows(fechar_janela_do_processo, static_cast<LPARAM>(impl_->info.dwProcessId));
    if (WaitForSingleObject(impl_->info.hProcess, 5000) != WAIT_OBJECT_0) {
        TerminateProcess(impl_->info.hProcess, 1);
        WaitForSingleObject(impl_->info.hProcess, 5000);
    }
    codigo();
}

}  // namespace miru::verificador
