// One client per user: a named mutex in the session's namespace says whether one runs; a named
// pipe, open to this user only, is how a second start asks the first to come forward.
#include "plataforma/win32/plataforma_win32.h"

#include <thread>

#include <sddl.h>

#include "comum/log.h"
#include "plataforma/win32/texto.h"

namespace miru::plataforma::win32 {

namespace {

// The user's SID as text: the names below are per user, and the pipe admits only that user.
std::wstring sid_do_usuario() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD tamanho = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &tamanho);
    std::string dados(tamanho, '\0');
    std::wstring texto;
    if (tamanho && GetTokenInformation(token, TokenUser, dados.data(), tamanho, &tamanho)) {
        wchar_t* sid = nullptr;
        if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(dados.data())->User.Sid, &sid)) {
            texto = sid;
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return texto;
}

// Only characters a kernel object name takes.
std::wstring nome_de_objeto(const std::string& id, const std::wstring& sid) {
    std::wstring nome = largo(id) + L"." + sid;
    for (auto& c : nome)
        if (c == L'\\') c = L'_';
    return nome;
}

HANDLE criar_tubo(const std::wstring& caminho, const std::wstring& sid, bool primeiro) {
    // Full access for this user, nobody else (not even to read).
    const std::wstring sddl = L"D:P(A;;GA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR descritor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descritor, nullptr))
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES atributos{sizeof atributos, descritor, FALSE};
    // FIRST_PIPE_INSTANCE: a pipe of that name made by someone else first is not ours to serve.
    HANDLE tubo = CreateNamedPipeW(caminho.c_str(), PIPE_ACCESS_INBOUND | (primeiro ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                                   64, 0, &atributos);
    LocalFree(descritor);
    return tubo;
}

}  // namespace

Resultado<bool> PlataformaWin32::instancia_unica(const std::string& id_do_app, std::function<void()> segunda_partida) {
    const std::wstring sid = sid_do_usuario();
    if (sid.empty()) return erro("usuario do processo desconhecido: " + mensagem_do_sistema(GetLastError()));
    const std::wstring nome = nome_de_objeto(id_do_app, sid);
    const std::wstring caminho = L"\\\\.\\pipe\\" + nome;

    // Held until the process ends; the system releases it then.
    HANDLE trava = CreateMutexW(nullptr, TRUE, (L"Local\\" + nome).c_str());
    if (trava == nullptr) return erro("trava de instancia unica: " + mensagem_do_sistema(GetLastError()));
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(trava);
        // The first may still be starting: its pipe appears a moment after its mutex.
        for (int tentativa = 0; tentativa < 50; ++tentativa) {
            HANDLE tubo = CreateFileW(caminho.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
            if (tubo != INVALID_HANDLE_VALUE) {
                ULONG pid = 0;
                // The first may take the foreground, which Windows grants only with our leave.
                if (GetNamedPipeServerProcessId(tubo, &pid)) AllowSetForegroundWindow(pid);
                DWORD escrito = 0;
                WriteFile(tubo, "1", 1, &escrito, nullptr);
                CloseHandle(tubo);
                return false;
            }
            if (GetLastError() == ERROR_PIPE_BUSY) WaitNamedPipeW(caminho.c_str(), 200);
            else Sleep(100);
        }
        registrar("[miru] o cliente ja aberto nao respondeu; esta partida termina");
        return false;
    }

    // The only client now: an update kept by the last run installs before any window opens, and
    // starts the new version when done (this start ends as a handed-over one).
    if (iniciar_atualizacao_pendente(true)) return false;

    HANDLE tubo = criar_tubo(caminho, sid, true);
    if (tubo == INVALID_HANDLE_VALUE) {
        // The pipe's name is taken by someone else (another user may squat it): this client
        // still runs alone, the session mutex says so, only without the second start's hand-over.
        registrar("[miru] canal de instancia unica indisponivel (" + mensagem_do_sistema(GetLastError()) +
                  "); uma segunda partida nao trara este cliente para a frente");
        return true;
    }
    std::thread([this, tubo, segunda_partida = std::move(segunda_partida)] {
        for (;;) {
            if (ConnectNamedPipe(tubo, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
                char lixo[64];
                DWORD lidos = 0;
                ReadFile(tubo, lixo, sizeof lixo, &lidos, nullptr);  // the content is ignored
                if (!no_fio_da_ui(segunda_partida)) return;
            }
            DisconnectNamedPipe(tubo);
        }
    }).detach();
    return true;
}

}  // namespace miru::plataforma::win32
