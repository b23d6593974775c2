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

}  // namespace
}  // namespace miru::plataforma::win32
