/*
 * Builds a table of Brotli-compressed files in memory from a map of path to content, keeps the
 * buffers it fills, and can damage one of them on request.
 */
#include "apoio/tabela.h"

#include <brotli/encode.h>

namespace miru::teste {

Tabela::Tabela(const std::map<std::string, std::string>& arquivos) {
    // Reserving keeps the strings and buffers at fixed addresses while entradas_ is filled from
    // them.
    caminhos_.reserve(arquivos.size());
    dados_.reserve(arquivos.size());
    for (const auto& [caminho, conteudo] : arquivos) {
        std::vector<unsigned char> saida(BrotliEncoderMaxCompressedSize(conteudo.size()) + 16);
        std::size_t tamanho = saida.size();
        BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, conteudo.size(),
                              reinterpret_cast<const uint8_t*>(conteudo.data()), &tamanho,
                              saida.data());
        saida.resize(tamanho);
        caminhos_.push_back(caminho);
        dados_.push_back(std::move(saida));
        entradas_.push_back({caminhos_.back(), dados_.back(), conteudo.size()});
    }
}

void Tabela::estragar(const std::string& caminho) {
    // Inverting the bits changes each byte (0x0F becomes 0xF0) but not the length; an unknown path
    // changes nothing.
    for (std::size_t i = 0; i < caminhos_.size(); ++i)
        if (caminhos_[i] == caminho)
            for (auto& byte : dados_[i]) byte = static_cast<unsigned char>(~byte);
}

}  // namespace miru::teste
