#include "main/paginas.h"

#include <array>
#include <utility>

namespace miru {

// "app.js?v=2" becomes "/app.js", and an empty request becomes "/".
std::string caminho_da_pagina(std::string_view pedido) {
    pedido = pedido.substr(0, pedido.find_first_of("?#"));
    std::string caminho(pedido);
    if (caminho.empty() || caminho.front() != '/') caminho.insert(caminho.begin(), '/');
    return caminho;
}

const ArquivoEmbutido* resolver_pagina(std::span<const ArquivoEmbutido> tabela,
                                       std::string_view caminho_pedido) {
    const std::string caminho = caminho_da_pagina(caminho_pedido);
    // Order matters, as the first hit wins: "/contas" tries "/contas", "/contas.html",
    // "/contas/index.html" and last "/index.html". An unknown path therefore gets the entry page,
    // and nullptr is left for a table without it.
    for (const std::string& tentativa :
         {caminho, caminho + ".html", caminho + "/index.html", std::string("/index.html")}) {
        if (const auto* arquivo = procurar(tabela, tentativa)) return arquivo;
    }
    return nullptr;
}

std::string tipo_de_conteudo(std::string_view caminho) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> tipos{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".otf", "font/otf"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain; charset=utf-8"},
    }};
    // Compares whole endings and case-sensitively: "a.woff2" does not match ".woff", and "A.PNG"
    // falls through to the generic binary type.
    for (const auto& [extensao, tipo] : tipos)
        if (caminho.ends_with(extensao)) return std::string(tipo);
    return "application/octet-stream";
}

plataforma::RespostaDePagina servir_pagina(std::span<const ArquivoEmbutido> tabela,
                                           std::string_view caminho_pedido) {
    plataforma::RespostaDePagina resposta;
    const ArquivoEmbutido* arquivo = resolver_pagina(tabela, caminho_pedido);
    if (arquivo == nullptr) {
        resposta.status = 404;
        resposta.tipo = "text/plain; charset=utf-8";
        resposta.corpo = "nao encontrado";
        return resposta;
    }
    auto conteudo = descomprimir(*arquivo);
    if (!conteudo) {
        resposta.status = 500;
        resposta.tipo = "text/plain; charset=utf-8";
        resposta.corpo = "arquivo embutido corrompido";
        return resposta;
    }
    // The type comes from the entry found, not from the request: "/contas" has no extension, but
    // the "/contas.html" it resolves to does.
    resposta.tipo = tipo_de_conteudo(arquivo->caminho);
    resposta.corpo = std::move(*conteudo);
    return resposta;
}

void PaginasDescomprimidas::preparar() {
    std::unordered_map<const ArquivoEmbutido*, std::string> conteudos;
    for (const ArquivoEmbutido& arquivo : tabela_)
        if (auto conteudo = descomprimir(arquivo)) conteudos.emplace(&arquivo, std::move(*conteudo));
    std::lock_guard guarda(trava_);
    conteudos_ = std::move(conteudos);
    prontas_ = true;
}

std::optional<plataforma::RespostaDePagina> PaginasDescomprimidas::servir(std::string_view caminho_pedido) const {
    const ArquivoEmbutido* arquivo = resolver_pagina(tabela_, caminho_pedido);
    std::lock_guard guarda(trava_);
    if (!prontas_) return std::nullopt;
    const auto conteudo = arquivo ? conteudos_.find(arquivo) : conteudos_.end();
    if (conteudo == conteudos_.end()) return servir_pagina(tabela_, caminho_pedido);
    plataforma::RespostaDePagina resposta;
    resposta.tipo = tipo_de_conteudo(arquivo->caminho);
    resposta.corpo = conteudo->second;
    return resposta;
}

}  // namespace miru
