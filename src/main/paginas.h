#pragma once
// Serving the app's own pages (miru://app/…) from the embedded file table.
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "servicos/arquivos_embutidos.h"
#include "plataforma/plataforma.h"

namespace miru {

// The path as the table has it: the query and fragment dropped, "/" in front.
std::string caminho_da_pagina(std::string_view caminho_pedido);

// A path not in the table is tried with ".html", then with "/index.html", then as "/index.html".
const ArquivoEmbutido* resolver_pagina(std::span<const ArquivoEmbutido> tabela,
                                       std::string_view caminho_pedido);

std::string tipo_de_conteudo(std::string_view caminho);

// A full answer for one request: 200 with the file, 404 when even the entry document is missing,
// 500 when a file does not decompress.
plataforma::RespostaDePagina servir_pagina(std::span<const ArquivoEmbutido> tabela,
                                           std::string_view caminho_pedido);

// The table decompressed once, ahead of the page's first request: the start then waits for no
// decompression and no trip to another thread. Until preparar() has finished (any thread),
// servir() says nothing and the caller serves the table itself.
class PaginasDescomprimidas {
public:
    explicit PaginasDescomprimidas(std::span<const ArquivoEmbutido> tabela) : tabela_(tabela) {}

    void preparar();
    std::optional<plataforma::RespostaDePagina> servir(std::string_view caminho_pedido) const;
    std::span<const ArquivoEmbutido> tabela() const { return tabela_; }

private:
    std::span<const ArquivoEmbutido> tabela_;
    mutable std::mutex trava_;
    bool prontas_ = false;
    // Entries whose file did not decompress are absent: servir() then answers as servir_pagina.
    std::unordered_map<const ArquivoEmbutido*, std::string> conteudos_;
};

}  // namespace miru
