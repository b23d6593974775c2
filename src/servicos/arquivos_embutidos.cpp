#include "servicos/arquivos_embutidos.h"

#include <brotli/decode.h>

namespace miru {

const ArquivoEmbutido* procurar(std::span<const ArquivoEmbutido> tabela, std::string_view caminho) {
    for (const auto& arquivo : tabela)
        if (arquivo.caminho == caminho) return &arquivo;
    return nullptr;
}

std::optional<std::string> descomprimir(const ArquivoEmbutido& arquivo) {
    std::string saida(arquivo.tamanho, '\0');
    std::size_t tamanho = saida.size();
    const auto estado = BrotliDecoderDecompress(
        arquivo.comprimido.size(), arquivo.comprimido.data(), &tamanho,
        reinterpret_cast<std::uint8_t*>(saida.data()));
    if (estado != BROTLI_DECODER_RESULT_SUCCESS || tamanho != arquivo.tamanho) return std::nullopt;
    return saida;
}

}  // namespace miru
