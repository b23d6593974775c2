/*
 * Asks the WebView2 loader which runtime is installed and whether it is at least as new as the SDK
 * this build uses. exigir_runtime_webview2() runs the two checks in order, because the comparison
 * needs the version string the first one finds. The loader's functions are looked up by name at
 * run time, so a DLL or an export that is not there becomes an error result. The detailed reason
 * goes back to the caller, while the dialog shows fixed text.
 */
#include "plataforma/win32/runtime_webview2.h"

#include <windows.h>

#include <WebView2.h>

#include "plataforma/win32/texto.h"
#include "plataforma/win32/webview2_views.h"

namespace miru::plataforma::win32 {

// Has to stay a macro of plain string literals: the compiler joins it to the literal before it in
// both messages below.
#define MIRU_COMO_INSTALAR                                                                                  \
    "Instale o \"Evergreen Bootstrapper\" ou o \"Evergreen Standalone Installer\" do WebView2 Runtime, " \
    "da pagina de download do WebView2 no site da Microsoft "                                           \
    "(https://developer.microsoft.com/microsoft-edge/webview2/), e abra o MIRU de novo."

const char* const kMensagemSemRuntime =
    "O MIRU precisa do Microsoft Edge WebView2 Runtime, que nao esta instalado neste computador.\n\n" MIRU_COMO_INSTALAR;

const char* const kMensagemRuntimeAntigo =
    "O MIRU precisa de um Microsoft Edge WebView2 Runtime mais novo que o instalado neste computador.\n\n" MIRU_COMO_INSTALAR;

namespace {

// Only the executable's own folder: a loader found anywhere else is not the one we ship.
HMODULE carregador() { return LoadLibraryExW(L"WebView2Loader.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR); }

// Null when the module has no such export, so callers test the result before calling it. The cast
// through void* keeps GCC from warning about a cast between unrelated function types.
template <class F>
F funcao(HMODULE modulo, const char* nome) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(modulo, nome)));
}

}  // namespace

Resultado<std::string> versao_do_runtime_webview2() {
    HMODULE modulo = carregador();
    if (modulo == nullptr) return erro("WebView2Loader.dll nao carregado: " + mensagem_do_sistema(GetLastError()));
    LPWSTR versao = nullptr;
    HRESULT hr = E_NOTIMPL;
    // With the options the environments are made with: the runtime they would really get.
    if (auto com_opcoes = funcao<decltype(&GetAvailableCoreWebView2BrowserVersionStringWithOptions)>(
            modulo, "GetAvailableCoreWebView2BrowserVersionStringWithOptions")) {
        auto opcoes = opcoes_do_ambiente({});
        // The null folder means the runtime installed on the machine, not a fixed copy shipped in
        // a folder.
        hr = com_opcoes(nullptr, opcoes.Get(), &versao);
    } else if (auto simples = funcao<decltype(&GetAvailableCoreWebView2BrowserVersionString)>(
                   modulo, "GetAvailableCoreWebView2BrowserVersionString")) {
        hr = simples(nullptr, &versao);
    } else {
        return erro("WebView2Loader.dll sem GetAvailableCoreWebView2BrowserVersionString");
    }
    // A call that succeeds but gives no string also counts as no runtime.
    if (FAILED(hr) || versao == nullptr) {
        if (versao) CoTaskMemFree(versao);
        return erro(FAILED(hr) ? mensagem_do_sistema(static_cast<DWORD>(hr)) : "nenhuma versao instalada");
    }
    std::string texto = estreito(versao);
    CoTaskMemFree(versao);
    return texto;
}

Resultado<void> runtime_atende(const std::string& versao) {
    HMODULE modulo = carregador();
    auto comparar = modulo ? funcao<decltype(&CompareBrowserVersions)>(modulo, "CompareBrowserVersions") : nullptr;
    if (comparar == nullptr) return erro("WebView2Loader.dll sem CompareBrowserVersions");
    int ordem = 0;
    const HRESULT hr = comparar(largo(versao).c_str(), kVersaoDoSdkWebView2, &ordem);
    if (FAILED(hr)) return erro("versao do WebView2 Runtime ilegivel: " + versao);
    if (ordem < 0)
        return erro("o WebView2 Runtime instalado (" + versao + ") e mais antigo que o " +
                    estreito(kVersaoDoSdkWebView2) + " exigido por este MIRU");
    return sucesso();
}

Resultado<std::string> exigir_runtime_webview2() {
    auto versao = versao_do_runtime_webview2();
    if (!versao) {
        // Blocks until the dialog is closed, so the caller gets the error only after the message
        // was dismissed.
        MessageBoxW(nullptr, largo(kMensagemSemRuntime).c_str(), L"MIRU Cliente", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return erro("WebView2 Runtime ausente: " + versao.erro());
    }
    // An older runtime refuses the environments (or would run without interfaces we call): the
    // seller would see a blank window.
    if (auto atende = runtime_atende(*versao); !atende) {
        MessageBoxW(nullptr, largo(kMensagemRuntimeAntigo).c_str(), L"MIRU Cliente", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        return erro(atende.erro());
    }
    return versao;
}

}  // namespace miru::plataforma::win32
