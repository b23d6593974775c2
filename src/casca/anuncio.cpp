// The tab list announced to the pages, and the numbers at a glance that follow it: the shell
// window's title and whoever watches the summary (the tray).
#include "casca/casca.h"
#include "servicos/janelas.h"

namespace miru::casca {

void Casca::anunciar_abas() {
    auto estado = this->estado();
    if (!estado) return;
    const auto lista = estado->com_registro([](abas::RegistroAbas& r) { return r.lista(); });
    plataforma_.emitir(kEventoAbas, lista);
    resumir_se_mudou();
}

Resumo Casca::resumo() const {
    auto estado = this->estado();
    if (!estado) return {};
    return estado->com_registro([](abas::RegistroAbas& r) { return resumir(r); });
}

void Casca::resumir_se_mudou() {
    Resumo atual = resumo();
    if (ultimo_resumo_ == atual) return;
    const bool titulo_mudou = !ultimo_resumo_ || ultimo_resumo_->nao_lidas != atual.nao_lidas;
    ultimo_resumo_ = atual;
    if (auto janela = plataforma_.janela(janelas::kCasca); janela && titulo_mudou)
        janela->definir_titulo(titulo_da_janela(atual));
    if (ao_resumir_) ao_resumir_(atual);
}

}  // namespace miru::casca
