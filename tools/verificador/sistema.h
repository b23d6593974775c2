#pragma once
// What differs between Linux and Windows around the client: where its data lives and how it is
// given a fresh folder, where this program's own log goes, and the WebView2 runtime.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "comum/resultado.h"
#include "verificador/processo.h"

namespace miru::verificador {

struct Preparo {
    std::filesystem::path pasta_do_app;    // the client's data folder
    std::filesystem::path pasta_local;     // where its "sessoes" are (Windows: the local folder)
    bool apagar_no_fim = false;            // folders outside the verifier's own, made by this run
};

// A fresh data folder for the client under `raiz` (Linux: the XDG variables), or, where the
// system fixes it (Windows), a check that it does not exist yet.
Resultado<Preparo> preparar_cliente(const std::filesystem::path& raiz, Ambiente& ambiente);

// This program's standard error (the backend stand-in's log lines) into `arquivo`.
Resultado<void> desviar_erros(const std::filesystem::path& arquivo);

// Windows: the WebView2 runtime's version, or why there is none. Linux: nullopt (WebKitGTK is
// the client's own dependency).
std::optional<Resultado<std::string>> runtime_do_webview();

// What the client's browser needs for this run beyond the client's own settings (Windows: its
// proxy sends the loopback through too, and a fake microphone and camera); nothing on Linux,
// where the client's variables say it.
void ambiente_do_navegador(Ambiente& ambiente, const std::string& proxy);

}  // namespace miru::verificador

namespace miru::verificador {
// The command line's arguments after the program's name, in UTF-8.
std::vector<std::string> argumentos_do_programa(int argc, char** argv);
// The client's file name beside this program.
extern const char* const kNomeDoCliente;
}  // namespace miru::verificador
