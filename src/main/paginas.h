#pragma once
// Serving the app's own pages (miru://app/…) from the embedded file table.
#include <span>
#include <string_view>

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

}  // namespace miru
