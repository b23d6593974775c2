#include "verificador/sistema.h"

#include "verificador/texto.h"

#include <cstdio>

#include <windows.h>

#include "plataforma/win32/runtime_webview2.h"

namespace miru::verificador {

Resultado<Preparo> preparar_cliente(const std::filesystem::path&, Ambiente& ambiente) {
    // The client keeps its data in the roaming application-data folder, which no variable moves:
    // a fresh run needs it absent, and the run removes what it made.
    auto appdata = ambiente.find("APPDATA");
    if (appdata == ambiente.end() || appdata->second.empty()) return erro("a variavel APPDATA nao existe");
    const std::filesystem::path pasta = caminho(appdata->second) / "br.com.miru.cliente";
    std::error_code falha;
    if (std::filesystem::exists(pasta, falha))
        return erro("a pasta de dados do cliente ja existe (" + texto(pasta) +
                    "): o verificador comeca de uma pasta nova; rode-o antes do primeiro uso, ou mova essa pasta");
    return Preparo{pasta, true};
}

Resultado<void> desviar_erros(const std::filesystem::path& arquivo) {
    if (!_wfreopen(arquivo.wstring().c_str(), L"w", stderr)) return erro("nao consegui abrir " + texto(arquivo));
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    return sucesso();
}

std::optional<Resultado<std::string>> runtime_do_webview() { return plataforma::win32::versao_do_runtime_webview2(); }

}  // namespace miru::verificador

#include <shellapi.h>

#include "plataforma/win32/texto.h"

namespace miru::verificador {
std::vector<std::string> argumentos_do_programa(int, char**) {
    std::vector<std::string> argumentos;
    int n = 0;
    wchar_t** lista = CommandLineToArgvW(GetCommandLineW(), &n);
    for (int i = 1; lista && i < n; ++i) argumentos.push_back(plataforma::win32::estreito(lista[i]));
    if (lista) LocalFree(lista);
    return argumentos;
}
const char* const kNomeDoCliente = "miru-cliente.exe";
}  // namespace miru::verificador
