/*
 * Isolates a Linux run of the client by pointing XDG variables at folders under the run's root.
 * Only the passed map changes, so the client must be started with it. The WebView2 and browser
 * hooks have nothing to do here.
 */
#include "verificador/sistema.h"

#include <cstdio>
#include <fstream>

namespace miru::verificador {

Resultado<Preparo> preparar_cliente(const std::filesystem::path& raiz, Ambiente& ambiente) {
    namespace fs = std::filesystem;
    const auto dados = raiz / "dados", config = raiz / "config", execucao = raiz / "execucao";
    std::error_code falha;
    for (const auto& pasta : {dados, config, execucao, raiz / "Baixados"}) {
        // A folder that already exists is no error, and its old contents stay.
        fs::create_directories(pasta, falha);
        if (falha) return erro("nao consegui criar " + pasta.string() + ": " + falha.message());
        fs::permissions(pasta, fs::perms::owner_all, falha);
    }
    // The Downloads folder comes from the XDG user directories.
    std::ofstream diretorios(config / "user-dirs.dirs");
    diretorios << "XDG_DOWNLOAD_DIR=\"" << (raiz / "Baixados").string() << "\"\n";
    // Catches a failed open as well as a failed write, since either leaves the stream in error.
    if (!diretorios.flush()) return erro("nao consegui escrever " + (config / "user-dirs.dirs").string());
    ambiente["XDG_DATA_HOME"] = dados.string();
    ambiente["XDG_CONFIG_HOME"] = config.string();
    // The single-instance socket lives there: a client the person has open is not this one.
    ambiente["XDG_RUNTIME_DIR"] = execucao.string();
    // Data and sessions share one folder here; it lies under the root, so needs no separate
    // removal.
    return Preparo{dados / "br.com.miru.cliente", dados / "br.com.miru.cliente", false};
}

Resultado<void> desviar_erros(const std::filesystem::path& arquivo) {
    if (!std::freopen(arquivo.c_str(), "w", stderr)) return erro("nao consegui abrir " + arquivo.string());
    // Unbuffered, so lines already logged survive an abrupt exit.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    return sucesso();
}

std::optional<Resultado<std::string>> runtime_do_webview() { return std::nullopt; }

}  // namespace miru::verificador

namespace miru::verificador {
// Needs argc of at least 1; argc 3 yields two strings.
std::vector<std::string> argumentos_do_programa(int argc, char** argv) { return {argv + 1, argv + argc}; }
const char* const kNomeDoCliente = "miru-cliente";
void ambiente_do_navegador(Ambiente&, const std::string&) {}

}  // namespace miru::verificador
