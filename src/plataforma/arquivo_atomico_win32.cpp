/*
 * Does the same create and replace work through the Win32 file API. A replacement goes to a
 * uniquely named temporary file in the target's folder, is flushed and closed, and then moved over
 * the target. Failures after the temporary file is created delete it before returning.
 */
#include "plataforma/arquivo_atomico.h"

#include <string>

#include <windows.h>

#include "plataforma/win32/texto.h"

namespace miru::plataforma {

namespace {

// Reads the calling thread's last error, so it must run before another API call can replace that
// code.
std::string erro_do_sistema(const char* passo) {
    return std::string(passo) + ": " + win32::mensagem_do_sistema(GetLastError());
}

// A name nobody else is using in the same folder: CREATE_NEW fails when it exists.
std::wstring nome_temporario(const std::filesystem::path& arquivo, unsigned tentativa) {
    // For "a.json", process 1234, tick 567890 and first attempt the name is
    // ".a.json.1234-567890-0".
    return (arquivo.parent_path() /
            (L"." + arquivo.filename().wstring() + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(tentativa)))
        .wstring();
}

}  // namespace

Resultado<void> escrever_atomico(const std::filesystem::path& arquivo, std::string_view conteudo) {
    // The data folder is under the user's profile, whose ACL already keeps other users out; the
    // new file inherits it.
    std::wstring temporario;
    HANDLE h = INVALID_HANDLE_VALUE;
    // Only a name collision is worth another attempt, up to 16; another error, such as a missing
    // folder, would repeat and ends the loop at once.
    for (unsigned tentativa = 0; tentativa < 16 && h == INVALID_HANDLE_VALUE; ++tentativa) {
        temporario = nome_temporario(arquivo, tentativa);
        // Share mode 0 keeps others from opening the file while it is half written.
        h = CreateFileW(temporario.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (h == INVALID_HANDLE_VALUE) return erro(erro_do_sistema("criar arquivo temporario"));
    const auto desistir = [&](const char* passo) {
        std::string texto = erro_do_sistema(passo);
        // Closed before the deletion, since the handle shares no delete access and DeleteFileW
        // would fail while it is open.
        CloseHandle(h);
        DeleteFileW(temporario.c_str());
        return erro(texto);
    };
    for (std::size_t escrito = 0; escrito < conteudo.size();) {
        // WriteFile takes a 32-bit length, so larger content goes in blocks of at most 1 GiB: 2.5
        // GiB takes at least three calls.
        const DWORD bloco = static_cast<DWORD>(std::min<std::size_t>(conteudo.size() - escrito, 1u << 30));
        DWORD n = 0;
        if (!WriteFile(h, conteudo.data() + escrito, bloco, &n, nullptr) || n == 0) return desistir("escrever");
        escrito += n;
    }
    if (!FlushFileBuffers(h)) return desistir("fsync");
    // A failed close skips desistir, which would close the handle again.
    if (!CloseHandle(h)) {
        std::string texto = erro_do_sistema("fechar");
        DeleteFileW(temporario.c_str());
        return erro(texto);
    }
    // Replaces an existing target, and write-through holds the return until the move is on disk.
    if (!MoveFileExW(temporario.c_str(), arquivo.wstring().c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        std::string texto = erro_do_sistema("renomear");
        DeleteFileW(temporario.c_str());
        return erro(texto);
    }
    return sucesso();
}

Resultado<bool> criar_arquivo_novo(const std::filesystem::path& arquivo) {
    // CREATE_NEW checks and creates in one step, so an existing file is neither opened nor
    // truncated.
    HANDLE h = CreateFileW(arquivo.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return true;
    }
    const DWORD codigo = GetLastError();
    // A taken name is an ordinary answer, not an error; other codes are reported with the system's
    // message.
    if (codigo == ERROR_FILE_EXISTS || codigo == ERROR_ALREADY_EXISTS) return false;
    return erro(erro_do_sistema("criar"));
}

}  // namespace miru::plataforma
