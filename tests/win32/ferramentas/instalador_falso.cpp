// Stands in for the client's installer in the update tests: writes its command line to the file
// named by MIRU_TESTE_SAIDA_DO_INSTALADOR and ends. The browser tests use it too, as the stand-in
// of MIRU_CLIENTE_NAVEGADOR.
#include <cstdio>

#include <windows.h>

int main() {
    wchar_t saida[MAX_PATH]{};
    if (!GetEnvironmentVariableW(L"MIRU_TESTE_SAIDA_DO_INSTALADOR", saida, MAX_PATH)) return 2;
    FILE* arquivo = _wfopen(saida, L"wb");
    if (!arquivo) return 3;
    const wchar_t* linha = GetCommandLineW();
    std::fwrite(linha, sizeof(wchar_t), wcslen(linha), arquivo);
    // Also what it was handed of the client's channel token, when anything (it must be nothing).
    wchar_t token[256]{};
    if (GetEnvironmentVariableW(L"MIRU_CLIENTE_TOKEN", token, 256)) {
        std::fwrite(L" token=", sizeof(wchar_t), 7, arquivo);
        std::fwrite(token, sizeof(wchar_t), wcslen(token), arquivo);
    }
    std::fclose(arquivo);
    return 0;
}
