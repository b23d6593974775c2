#pragma once
// The WebView2 runtime, found through the SDK's loader (WebView2Loader.dll, shipped beside the
// executable). UI thread.
#include <string>

#include "comum/resultado.h"

namespace miru::plataforma::win32 {

// The installed runtime's version, or why there is none.
Resultado<std::string> versao_do_runtime_webview2();

// What the seller reads when the runtime is missing, or older than this build needs: what to
// install and where.
extern const char* const kMensagemSemRuntime;
extern const char* const kMensagemRuntimeAntigo;

// Whether a runtime of this version serves this build (CompareBrowserVersions against the SDK's).
Resultado<void> runtime_atende(const std::string& versao);

// The runtime's version; without one, or with one too old, the message above in a dialog (the
// client has no window yet to say it in) and the error ("WebView2 Runtime ausente: " + the
// reason, or the versions).
Resultado<std::string> exigir_runtime_webview2();

}  // namespace miru::plataforma::win32
