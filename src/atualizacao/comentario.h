#pragma once
// What a release's signature says about its package, in the minisign trusted comment (signed with
// the package, so a manifest cannot change it). One line:
//   miru-cliente versao=<semantic version> plataforma=<target>
// e.g. "miru-cliente versao=0.2.0 plataforma=linux-x86_64". More "chave=valor" fields may follow
// and are ignored; each of the two named ones appears once.
#include <string>
#include <string_view>

#include "comum/resultado.h"

namespace miru::atualizacao {

inline constexpr std::string_view kPrefixoDoComentario = "miru-cliente";

struct ComentarioDoPacote {
    std::string versao;
    std::string plataforma;
};

Resultado<ComentarioDoPacote> ler_comentario_do_pacote(std::string_view comentario);

}  // namespace miru::atualizacao
