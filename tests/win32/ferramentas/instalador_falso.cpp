// Stands in for the client's installer in the update tests: writes its command line to the file
// named by MIRU_TESTE_SAIDA_DO_INSTALADOR and ends.
#include <cstdio>

#include <windows.h>

int main() {
    wchar_t saida[MAX_PATH]{};
    if (!GetEnvironmentVariableW(L"MIRU_TESTE_SAIDA_DO_INSTALADOR", saida, MAX_PATH)) return 2;
    FILE* arquivo = _wfopen(saida, L"wb");
    if (!arquivo) return 3;
    const wchar_t* linha = GetCommandLineW();
    std::fwrite(linha, sizeof(wchar_t), wcslen(linha), arquivo);
    std::fclose(arquivo);
    return 0;
}
