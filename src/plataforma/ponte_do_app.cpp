/*
 * Joins two embedded scripts into one JavaScript call: the bridge file is the function, and the
 * window label, the protocol and the channel file are its arguments.
 */
#include "plataforma/ponte_do_app.h"

#include <nlohmann/json.hpp>

#include "servicos/arquivos_embutidos.h"

namespace miru::plataforma {

namespace {

Resultado<std::string> arquivo(const std::string& caminho) {
    const ArquivoEmbutido* embutido = procurar(ponte_do_app(), caminho);
    if (embutido == nullptr) return erro("ponte do app sem " + caminho);
    auto texto = descomprimir(*embutido);
    if (!texto) return erro("ponte do app ilegivel: " + caminho);
    return *texto;
}

}  // namespace

Resultado<std::string> script_da_ponte_do_app(std::string_view canal, const std::string& janela,
                                              std::string_view protocolo) {
    auto ponte = arquivo("/ponte-do-app.js");
    if (!ponte) return ponte;
    auto meio = arquivo("/canal-" + std::string(canal) + ".js");
    if (!meio) return meio;
    // The same composition as ui/e2e/ponteDoApp.mjs: PONTE(janela, protocolo, CANAL).
    const auto texto = [](std::string_view t) {
        // Dumping as JSON gives a quoted, escaped literal, so a quote in the label cannot end the
        // string early; invalid UTF-8 becomes U+FFFD instead of throwing.
        return nlohmann::json(std::string(t)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
    };
    return *ponte + "(" + texto(janela) + ", " + texto(protocolo) + ", " + *meio + ");\n";
}

}  // namespace miru::plataforma
