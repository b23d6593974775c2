// A number's unread count, read from its page's title.
#include "abas/titulo.h"
#include "casca/casca.h"

namespace miru::casca {

void Casca::ao_titulo_da_conta(const std::string& conta, const std::string& titulo) {
    auto estado = this->estado();
    if (!estado) return;
    const int nao_lidas = abas::nao_lidas_do_titulo(titulo);
    const bool mudou = estado->com_registro([&](abas::RegistroAbas& r) {
        auto it = r.abas.find(conta);
        if (it == r.abas.end() || it->second.nao_lidas == nao_lidas) return false;
        it->second.nao_lidas = nao_lidas;
        return true;
    });
    if (mudou) anunciar_abas();
}

}  // namespace miru::casca
