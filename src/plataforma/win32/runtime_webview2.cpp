/*
 * Asks WebView2Loader.dll which WebView2 runtime is installed and turns the answer into a version
 * string or an error text. The requiring function calls the querying one and adds a dialog when it
 * fails, so code that only wants to know can ask without disturbing anyone. Nothing is cached:
 * each call goes through the loader again.
 */
#include "plataforma/win32/runtime_webview2.h"

#include <windows.h>

#include <WebView2.h>

#include "plataforma/win32/texto.h"

namespace miru::plataforma::win32 {

const char* const kMensagemSemRuntime =
    "O MIRU precisa do Microsoft Edge WebView2 Runtime, que nao esta instalado neste computador.\n\n"
    "Instale o \"Evergreen Bootstrapper\" ou o \"Evergreen Standalone Installer\" do WebView2 Runtime, "
    "da pagina de download do WebView2 no site da Microsoft "
    "(https://developer.microsoft.com/microsoft-edge/webview2/), e abra o MIRU de novo.";

Resultado<std::string> versao_do_runtime_webview2() {
    // Only the executable's own folder: a loader found anywhere else is not the one we ship.
    HMODULE carregador = LoadLibraryExW(L"WebView2Loader.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
    if (carregador == nullptr) return erro("WebView2Loader.dll nao carregado: " + mensagem_do_sistema(GetLastError()));
    auto versao_disponivel = reinterpret_cast<decltype(&GetAvailableCoreWebView2BrowserVersionString)>(
        reinterpret_cast<void*>(GetProcAddress(carregador, "GetAvailableCoreWebView2BrowserVersionString")));
    if (versao_disponivel == nullptr) return erro("WebView2Loader.dll sem GetAvailableCoreWebView2BrowserVersionString");
    LPWSTR versao = nullptr;
    // The null folder asks for the runtime installed on the machine, not for a fixed copy at a
    // given path.
    const HRESULT hr = versao_disponivel(nullptr, &versao);
    // A success that leaves the string null also counts as no runtime, with a text of its own.
    if (FAILED(hr) || versao == nullptr) {
        if (versao) CoTaskMemFree(versao);
        return erro(FAILED(hr) ? mensagem_do_sistema(static_cast<DWORD>(hr)) : "nenhuma versao instalada");
    }
    std::string texto = estreito(versao);
    CoTaskMemFree(versao);
    return texto;
}

Resultado<std::string> exigir_runtime_webview2() {
    auto versao = versao_do_runtime_webview2();
    if (versao) return versao;
    // The dialog blocks, so the caller gets the error only after it is dismissed.
    MessageBoxW(nullptr, largo(kMensagemSemRuntime).c_str(), L"MIRU Cliente", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    return erro("WebView2 Runtime ausente: " + versao.erro());
}

}  // namespace miru::plataforma::win32
