#pragma once
// The channel's wire messages that the client writes, the translation of account page events
// into them, and the channel's half of the account page-message handler.
#include <string>
#include <string_view>
#include <vector>

#include "canal/estado_do_canal.h"
#include "canal/instante.h"
#include "canal/json.h"

namespace miru::canal {

// The page message kind of a command reply (the command wrapper posts it).
inline constexpr const char* kTipoRespostaDaPagina = "miru:canal-resposta";
// Posted by the page's dispatcher once `window.miruCanal` exists in a new document: commands
// that waited for the page can run.
inline constexpr const char* kTipoDespachantePronto = "miru:canal-pronto";

// {"comandoId":…,"resultado":…,"tipo":"resposta"}, the result written again in the channel's form.
std::string mensagem_resposta(const std::string& comando_id, const json& resultado);

struct MensagemDoCanal {
    std::string_view tipo;  // "qr", "status", "mensagem", "chamada" or "confirmacao"
    std::string texto;      // what goes on the wire
};

// The channel messages of one page event (`dados` nullptr when the page sent none), in order.
// Takes the next counter value for each `qr` and `status`, and records a `motivo_saida` in the
// channel state; a `logout` reads it back.
std::vector<MensagemDoCanal> traduzir_evento(const AlcasDoCanal& alcas, const std::string& conta,
                                             const std::string& tipo, const json* dados, Agora agora);

// One page message of an account, on the UI thread. A command reply becomes a `resposta` on the
// queue; any other message goes through traduzir_evento, each resulting `status` is remembered
// as the account's last status, and every resulting message is queued. Returns true when the
// caller must then broadcast the raw text as "miru://whatsapp" (everything but a command reply,
// text that is not JSON included).
bool tratar_mensagem_da_pagina(const AlcasDoCanal& alcas, const std::string& conta,
                               std::string_view texto,
                               Agora agora = std::chrono::system_clock::now());

// The account's page is being loaded again (its process ended): the backend is told CONECTANDO,
// which also replaces an ATIVA that would otherwise be replayed for a page that is not there.
void informar_conectando(const AlcasDoCanal& alcas, const std::string& conta);

}  // namespace miru::canal
