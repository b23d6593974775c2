// A tab's state from what its page says (QR asked, on the air, dropped) and from its page's
// process (stopped, loading again); each change logged once and announced.
#include <algorithm>

#include "abas/nome.h"
#include "casca/casca.h"
#include "canal/mensagens.h"
#include "comum/log.h"

namespace miru::casca {

namespace {
// The number's own digits from a `pronta` event; anything else is not a phone number.
std::optional<std::string> digitos_de_pronta(const nlohmann::json& mensagem) {
    const auto dados = mensagem.find("dados");
    if (dados == mensagem.end() || !dados->is_string()) return std::nullopt;
    const auto& texto = dados->get_ref<const std::string&>();
    if (texto.empty() || texto.size() > 20) return std::nullopt;
    for (char c : texto)
        if (c < '0' || c > '9') return std::nullopt;
    return texto;
}

// The channel's word for why a number dropped: the page's last logout reason decides.
std::string motivo_da_queda(const canal::AlcasDoCanal& canal, const std::string& conta) {
    const auto motivo = canal.estado_do_canal ? canal.estado_do_canal->motivo_de_saida(conta) : std::nullopt;
    return motivo == "account_locked" ? "BANIDO" : "LOGOUT_REMOTO";
}
}  // namespace

void Casca::ao_evento_da_pagina(const std::string& conta, const std::string& texto) {
    auto estado = this->estado();
    if (!estado) return;
    const auto mensagem = nlohmann::json::parse(texto, nullptr, false);
    if (!mensagem.is_object()) return;
    const auto tipo = mensagem.find("tipo");
    if (tipo == mensagem.end() || !tipo->is_string()) return;
    const auto dados = mensagem.find("dados");
    const auto novo = abas::estado_do_evento(tipo->get_ref<const std::string&>(),
                                             dados == mensagem.end() ? nullptr : &*dados);
    if (!novo) return;
    const auto digitos = *novo == abas::EstadoAba::no_ar ? digitos_de_pronta(mensagem) : std::nullopt;
    const std::string motivo = *novo == abas::EstadoAba::caiu ? motivo_da_queda(estado->canal, conta) : "";
    std::string nome;
    bool mudou_estado = false;
    const bool mudou = estado->com_registro([&](abas::RegistroAbas& r) {
        auto it = r.abas.find(conta);
        if (it == r.abas.end()) return false;
        abas::Aba& aba = it->second;
        bool mudou_algo = false;
        if (digitos && aba.numero != *digitos) {
            aba.numero = *digitos;
            mudou_algo = true;
        }
        if (aba.estado != *novo) {
            aba.estado = *novo;
            aba.motivo_de_saida = motivo;
            mudou_estado = mudou_algo = true;
            const auto posicao = std::find(r.ordem.begin(), r.ordem.end(), conta) - r.ordem.begin() + 1;
            nome = abas::nome_para_mostrar(aba, static_cast<std::size_t>(posicao));
        }
        return mudou_algo;
    });
    if (!mudou) return;
    // One line per change: what support reads first when a number "does not connect".
    if (mudou_estado) registrar("[miru][casca] aba " + conta + ": " + std::string(abas::nome_do_estado(*novo)));
    anunciar_abas();
    if (mudou_estado && *novo == abas::EstadoAba::caiu) avisar_que_caiu(conta, nome, motivo);
}

void Casca::ao_processo_da_conta(const std::string& conta, webview::VigiaDaPagina::Situacao situacao,
                                 webview::MotivoDaParada motivo) {
    auto estado = this->estado();
    if (!estado) return;
    const bool parou = situacao == webview::VigiaDaPagina::Situacao::parou;
    const bool aberta = estado->com_registro([&](abas::RegistroAbas& r) {
        auto it = r.abas.find(conta);
        if (it == r.abas.end()) return false;
        it->second.estado = parou ? abas::EstadoAba::parou : abas::EstadoAba::conectando;
        it->second.motivo_da_parada = parou ? std::string(webview::nome_do_motivo(motivo)) : "";
        it->second.motivo_de_saida.clear();
        return true;
    });
    if (!aberta) return;
    // The page that was on the air is gone: the backend must not be told ATIVA again on its
    // next connection, and hears CONECTANDO until the new page says more.
    canal::informar_conectando(estado->canal, conta);
    anunciar_abas();
}

}  // namespace miru::casca
