#pragma once
// The document-start script that gives the app's own pages window.miruHost: the one bridge of
// src/plataforma/ponte-do-app/ (embedded at build time) over one platform's channel.
#include <string>
#include <string_view>

#include "comum/resultado.h"

namespace miru::plataforma {

// `canal` names the channel file ("gtk": canal-gtk.js, "webview2": canal-webview2.js); `janela`
// is the label the page reads as miruHost.janela. The bridge acts only in top documents served
// on `protocolo` ("miru:" for the app's scheme).
Resultado<std::string> script_da_ponte_do_app(std::string_view canal, const std::string& janela,
                                              std::string_view protocolo = "miru:");

}  // namespace miru::plataforma
