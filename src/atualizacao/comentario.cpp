/*
 * Cuts a signature's trusted comment at single spaces and collects the two named fields, refusing
 * the whole text at the first piece that breaks the form.
 */
#include "atualizacao/comentario.h"

#include <optional>

namespace miru::atualizacao {

Resultado<ComentarioDoPacote> ler_comentario_do_pacote(std::string_view comentario) {
    const auto invalido = [] {
        return erro("o comentario confiavel da assinatura nao diz a versao e a plataforma do pacote");
    };
    std::optional<std::string> versao, plataforma;
    bool primeiro = true;
    while (!comentario.empty()) {
        const auto espaco = comentario.find(' ');
        // Two spaces in a row give an empty piece, which has no '=' and is refused; a single space
        // at the very end leaves nothing to read and passes.
        const std::string_view campo = comentario.substr(0, espaco);
        comentario = espaco == std::string_view::npos ? std::string_view{} : comentario.substr(espaco + 1);
        if (primeiro) {
            if (campo != kPrefixoDoComentario) return invalido();
            primeiro = false;
            continue;
        }
        const auto igual = campo.find('=');
        if (igual == std::string_view::npos || igual == 0) return invalido();
        const std::string_view nome = campo.substr(0, igual), valor = campo.substr(igual + 1);
        std::optional<std::string>* destino = nome == "versao" ? &versao : nome == "plataforma" ? &plataforma : nullptr;
        if (destino == nullptr) continue;
        // A repeated name is refused, so neither the first nor the last value wins silently.
        if (*destino || valor.empty()) return invalido();
        *destino = std::string(valor);
    }
    // An empty comment skips the loop and is refused here.
    if (!versao || !plataforma) return invalido();
    return ComentarioDoPacote{*versao, *plataforma};
}

}  // namespace miru::atualizacao
