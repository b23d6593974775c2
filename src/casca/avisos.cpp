#include "casca/avisos.h"

#include <algorithm>

#include "abas/nome.h"
#include "casca/casca.h"
#include "comum/log.h"
#include "servicos/janelas.h"

namespace miru::casca {

std::string titulo_da_notificacao(const abas::RegistroAbas& registro, const std::string& conta,
                                  const std::string& titulo_da_pagina) {
    const auto posicao = std::find(registro.ordem.begin(), registro.ordem.end(), conta);
    const std::size_t lugar = static_cast<std::size_t>(posicao - registro.ordem.begin()) + 1;
    auto aba = registro.abas.find(conta);
    const std::string nome = aba != registro.abas.end()
                                 ? std::string(marca_da_cor(aba->second.cor)) + " " +
                                       abas::nome_para_mostrar(aba->second, lugar)
                                 : "Numero " + std::to_string(lugar);
    return titulo_da_pagina.empty() ? nome : nome + ": " + titulo_da_pagina;
}

void Casca::notificar_da_pagina(const std::string& conta, const plataforma::NotificacaoDaPagina& notificacao) {
    auto estado = this->estado();
    if (!estado) return;
    // Its unread count still rides on the page's title; only the notice is kept back.
    if (silenciado(ajustes_.de(conta), agora_())) {
        registrar("[miru][casca] aviso da conta " + conta + " silenciado");
        return;
    }
    const std::string titulo = estado->com_registro(
        [&](abas::RegistroAbas& r) { return titulo_da_notificacao(r, conta, notificacao.titulo); });
    plataforma_.notificar(titulo, notificacao.corpo, [this, conta, clicar = notificacao.clicar] {
        mostrar_conta(conta);
        if (clicar) clicar();
    });
}

void Casca::mostrar_conta(const std::string& conta) {
    if (auto janela = plataforma_.janela(janelas::kCasca)) {
        janela->mostrar();
        janela->focar();
    }
    if (!ativar(conta)) return;
    plataforma_.emitir(kEventoAbrirConversa, nlohmann::json{{"contaId", conta}, {"origem", "aviso"}});
}

// A number that drops is told at once, wherever the seller is looking; its click leads to the
// tab, whose conversation area shows the QR code to connect it again.
void Casca::avisar_que_caiu(const std::string& conta, const std::string& nome, const std::string& motivo) {
    const char* corpo = motivo == "BANIDO" ? "O WhatsApp bloqueou este numero"
                                           : "O WhatsApp encerrou a sessao neste computador";
    plataforma_.notificar("O numero " + nome + " saiu do ar", corpo, [this, conta] { mostrar_conta(conta); });
}

}  // namespace miru::casca
