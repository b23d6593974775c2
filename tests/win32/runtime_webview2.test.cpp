// The WebView2 runtime is looked for through the SDK's loader shipped beside the program; here
// (Wine) there is none, and the answer says so instead of failing silently.
#include "plataforma/win32/runtime_webview2.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace miru::plataforma::win32
