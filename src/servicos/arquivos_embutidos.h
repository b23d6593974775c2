#pragma once
// Files compiled into the program by the build (Brotli-compressed), and their decompression.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace miru {

struct ArquivoEmbutido {
    std::string_view caminho;  // "/index.html", "/assets/…"
    std::span<const unsigned char> comprimido;
    std::size_t tamanho;  // decompressed size
};

// Generated at build time from the page build, the page engine's scripts and the icons.
std::span<const ArquivoEmbutido> paginas_do_app();
std::span<const ArquivoEmbutido> scripts_da_pagina();
std::span<const ArquivoEmbutido> icones_do_app();
// The app bridge of the app's own pages and its platform channels (src/plataforma/ponte-do-app/).
std::span<const ArquivoEmbutido> ponte_do_app();

const ArquivoEmbutido* procurar(std::span<const ArquivoEmbutido> tabela, std::string_view caminho);
std::optional<std::string> descomprimir(const ArquivoEmbutido& arquivo);

}  // namespace miru
