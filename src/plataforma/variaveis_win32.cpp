#include "plataforma/variaveis.h"

#include "plataforma/win32/texto.h"

namespace miru::plataforma {

std::optional<std::string> ler_variavel(const std::string& nome) {
    const std::wstring chave = win32::largo(nome);
    std::wstring valor(64, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD n = GetEnvironmentVariableW(chave.c_str(), valor.data(), static_cast<DWORD>(valor.size()));
        if (n == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();
        }
        if (n < valor.size()) {
            valor.resize(n);
            return win32::estreito(valor);
        }
        valor.resize(n);  // n counts the terminating null when the buffer was too small
    }
}

void definir_variavel(const std::string& nome, const std::optional<std::string>& valor) {
    const std::wstring chave = win32::largo(nome);
    // The C runtime's copy first (it cannot hold an empty value and drops the variable from the
    // system's block on ""), then the system's block, which children and ler_variavel() see.
    if (valor) {
        const std::wstring largo = win32::largo(*valor);
        _wputenv_s(chave.c_str(), largo.c_str());
        SetEnvironmentVariableW(chave.c_str(), largo.c_str());
    } else {
        _wputenv_s(chave.c_str(), L"");
        SetEnvironmentVariableW(chave.c_str(), nullptr);
    }
}

}  // namespace miru::plataforma
