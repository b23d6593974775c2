// The WebView2 runtime is looked for through the SDK's loader shipped beside the program; here
// (Wine) there is none, and the answer says so instead of failing silently.
#include "plataforma/win32/runtime_webview2.h"

#include <gtest/gtest.h>

#include "plataforma/win32/texto.h"
#include "plataforma/win32/webview2_views.h"

namespace miru::plataforma::win32 {
namespace {

TEST(RuntimeWebView2, SemRuntimeAErroDiz) {
    auto versao = versao_do_runtime_webview2();
    if (versao) GTEST_SKIP() << "a WebView2 runtime is installed: " << *versao;
    EXPECT_FALSE(versao.erro().empty());
    // The loader itself was found (beside the program) and asked.
    EXPECT_EQ(versao.erro().find("WebView2Loader.dll"), std::string::npos) << versao.erro();
    EXPECT_NE(std::string(kMensagemSemRuntime).find("WebView2 Runtime"), std::string::npos);
}

// Compared by the loader itself, against the runtime the SDK was made for.
TEST(RuntimeWebView2, VersaoMaisAntigaQueADoSdkNaoAtende) {
    const std::string sdk = estreito(kVersaoDoSdkWebView2);
    const struct {
        std::string versao;
        bool atende;
    } casos[] = {{sdk, true}, {"999.0.0.0", true}, {"120.0.2210.91", false}, {"86.0.622.38", false}};
    for (const auto& c : casos) {
        const auto r = runtime_atende(c.versao);
        EXPECT_EQ(r.ok(), c.atende) << c.versao;
        if (!r.ok()) EXPECT_EQ(r.erro(), "o WebView2 Runtime instalado (" + c.versao + ") e mais antigo que o " + sdk +
                                             " exigido por este MIRU");
    }
    EXPECT_NE(std::string(kMensagemRuntimeAntigo).find("mais novo"), std::string::npos);
}

// The client's own factory and options object against the real loader: without a runtime every
// request is answered once, later, with the failure (never a view half made, never twice).
TEST(RuntimeWebView2, AFabricaDoClienteRespondeUmaVezCadaPedido) {
    if (versao_do_runtime_webview2()) GTEST_SKIP() << "a WebView2 runtime is installed";
    const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    auto fabrica = fabrica_do_carregador();
    PedidoDeAmbiente pedido;
    pedido.pasta_de_dados = std::filesystem::temp_directory_path() / "miru-fabrica-do-cliente";
    pedido.argumentos_do_navegador = "--proxy-server=127.0.0.1:9";
    std::vector<HRESULT> respostas;
    for (int i = 0; i < 2; ++i)
        fabrica->criar(pedido, nullptr, [&](HRESULT hr, ComPtr<ICoreWebView2Environment> a, ComPtr<ICoreWebView2Controller> c) {
            respostas.push_back(hr);
            EXPECT_FALSE(a);
            EXPECT_FALSE(c);
        });
    const DWORD fim = GetTickCount() + 5000;
    MSG msg;
    while (respostas.size() < 2 && GetTickCount() < fim) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        Sleep(10);
    }
    ASSERT_EQ(respostas.size(), 2u);
    for (HRESULT hr : respostas) EXPECT_TRUE(FAILED(hr));

    // What the environment is made with, as the runtime reads it.
    auto opcoes = opcoes_do_ambiente(pedido);
    LPWSTR texto = nullptr;
    ASSERT_HRESULT_SUCCEEDED(opcoes->get_AdditionalBrowserArguments(&texto));
    EXPECT_EQ(tomar_texto(texto), "--proxy-server=127.0.0.1:9");
    ASSERT_HRESULT_SUCCEEDED(opcoes->get_TargetCompatibleBrowserVersion(&texto));
    EXPECT_EQ(tomar_texto(texto), estreito(kVersaoDoSdkWebView2));
    if (com) CoUninitialize();
}

}  // namespace
}  // namespace miru::plataforma::win32
