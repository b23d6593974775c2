#include "verificador/sistema.h"

#include "verificador/texto.h"

#include <cstdio>

#include <windows.h>

#include "plataforma/win32/runtime_webview2.h"

namespace miru::verificador {

Resultado<Preparo> preparar_cliente(const std::filesystem::path&, Ambiente& ambiente) {
    // The client keeps its data in the roaming application-data folder and its browser profiles
    // in the local one, which no variable moves: a fresh run needs both absent, and the run
    // removes what it made.
    std::filesystem::path pastas[2];
    const char* variaveis[] = {"APPDATA", "LOCALAPPDATA"};
    for (int i = 0; i < 2; ++i) {
        auto valor = ambiente.find(variaveis[i]);
        if (valor == ambiente.end() || valor->second.empty()) return erro(std::string("a variavel ") + variaveis[i] + " nao existe");
        pastas[i] = caminho(valor->second) / "br.com.miru.cliente";
        std::error_code falha;
        if (std::filesystem::exists(pastas[i], falha))
            return erro("a pasta de dados do cliente ja existe (" + texto(pastas[i]) +
                        "): o verificador comeca de uma pasta nova; rode-o antes do primeiro uso, ou mova essa pasta");
    }
    return Preparo{pastas[0], pastas[1], true};
}

void ambiente_do_navegador(Ambiente& ambiente, const std::string& proxy) {
    // Its proxy and pages are on the loopback, which Chromium sends past any proxy unless told;
    // the proxy is named again here in case the runtime takes this variable instead of the
    // client's own arguments.
    ambiente["WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"] =
        "--proxy-server=" + proxy + " --proxy-bypass-list=<-loopback> --use-fake-device-for-media-stream";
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
