// /whatsapp/: the simulated WhatsApp Web page, served from its folder as static files (and the
// way any folder of the simulator is served).
#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

#include "backend-dev/erros.h"
#include "backend-dev/recursos/recursos.h"

namespace miru::simulador {

namespace {

std::string tipo_de_conteudo(const std::filesystem::path& arquivo) {
    // Built once, on the first call. The key is the last extension with its dot, so "app.min.js"
    // is looked up as ".js"; anything not listed goes out as plain bytes.
    static const std::map<std::string, std::string> tipos = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
        {".json", "application/json"}, {".svg", "image/svg+xml"}, {".png", "image/png"},
        {".jpg", "image/jpeg"}, {".ico", "image/x-icon"}, {".woff2", "font/woff2"},
        {".txt", "text/plain; charset=utf-8"}, {".md", "text/plain; charset=utf-8"},
        {".map", "application/json"}};
    auto it = tipos.find(arquivo.extension().string());
    return it == tipos.end() ? "application/octet-stream" : it->second;
}

Resposta servir(Backend& backend, Pedido& pedido) {
    if (pedido.caminho == "/whatsapp")
        return Resposta::vazia(301).com_cabecalho("Location", "/whatsapp/");
    auto arquivo = arquivo_pedido(backend.pasta_whatsapp(), *pedido.parametro("*"));
    if (!arquivo) return nao_encontrado();
    Resposta resposta = servir_arquivo(*arquivo);
    if (resposta.status != 200) return resposta;
    // ?anexo=NAME: the file as an attachment under that name (what a frame's server may send).
    if (auto anexo = pedido.consulta.find("anexo");
        anexo != pedido.consulta.end() && std::none_of(anexo->second.begin(), anexo->second.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
        }))
        resposta.cabecalhos.emplace_back("Content-Disposition", "attachment; filename=\"" + anexo->second + "\"");
    return resposta;
}

}  // namespace

// The file inside `raiz` that a request path names, or nullopt: bad escapes, "..", NUL bytes or
// backslashes in any segment, or a symbolic link that leads out of the folder.
std::optional<std::filesystem::path> arquivo_pedido(const std::filesystem::path& raiz, const std::string& resto) {
    std::filesystem::path relativo;
    std::size_t inicio = 0;
    // The <= gives an empty path one empty segment, which is skipped below, so the request ends at
    // the folder itself and then at its index.html.
    while (inicio <= resto.size()) {
        auto fim = resto.find('/', inicio);
        if (fim == std::string::npos) fim = resto.size();
        // Decoding happens after the split and before the checks, so "%2e%2e" is seen as ".." and
        // an encoded slash is refused instead of starting a new segment.
        auto segmento = decodificar_url(std::string_view(resto).substr(inicio, fim - inicio), false);
        if (!segmento) return std::nullopt;
        if (*segmento == ".." || segmento->find('\0') != std::string::npos ||
            segmento->find('/') != std::string::npos || segmento->find('\\') != std::string::npos)
            return std::nullopt;
        if (!segmento->empty() && *segmento != ".") relativo /= *segmento;
        inicio = fim + 1;
    }
    std::error_code erro;
    // canonical needs the path to exist, so a missing folder ends in not found.
    const auto base = std::filesystem::canonical(raiz, erro);
    if (erro) return std::nullopt;
    auto caminho = base / relativo;
    if (std::filesystem::is_directory(caminho, erro)) caminho /= "index.html";
    const auto real = std::filesystem::canonical(caminho, erro);
    if (erro || !std::filesystem::is_regular_file(real, erro)) return std::nullopt;
    // Compares whole path components, not text. With base /a/web, the file /a/web2/x stops at
    // "web2" and is refused, though its text starts the same. It runs on the resolved path, which
    // is how links leading outside are noticed.
    auto [fim_base, _] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
    if (fim_base != base.end()) return std::nullopt;
    return real;
}

Resposta servir_arquivo(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    if (!entrada) return nao_encontrado();
    Resposta resposta;
    resposta.corpo.assign(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
    resposta.cabecalhos = {{"Content-Type", tipo_de_conteudo(arquivo)}, {"Cache-Control", "no-cache"}};
    return resposta;
}

void rotas_do_whatsapp(TabelaDeRotas& rotas, Backend& b) {
    rotas.adicionar("GET", "/whatsapp/*", [&b](Pedido& p) { return servir(b, p); });
}

}  // namespace miru::simulador
