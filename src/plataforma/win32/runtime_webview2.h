#pragma once
// The WebView2 runtime, found through the SDK's loader (WebView2Loader.dll, shipped beside the
// executable). UI thread.
#include <string>

#include "comum/resultado.h"

namespace miru::plataforma::win32 {

// The installed runtime's version, or why there is none.
Resultado<std::string> versao_do_runtime_webview2();

// What the seller reads when the runtime is missing: what to install and where.
extern const char* const kMensagemSemRuntime;

// The runtime's version; without one, the message above in a dialog (the client has no window
// yet to say it in) and the error "WebView2 Runtime ausente: " + the reason.
Resultado<std::string> exigir_runtime_webview2();

}  // namespace miru::plataforma::win32
