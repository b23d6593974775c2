#pragma once
// The backend channel: one WebSocket connection held open for the life of the process. It
// reconnects with a back-off of 1, 2, 4, 8, 16, then 30 s; on every connection it first replays
// each account's last status, then serves the outgoing queue and the backend's messages side by
// side. It stops for good only when the backend closes with code 1008 (token rejected): the
// stored token file is deleted and the queue closed.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "canal/estado_do_canal.h"
#include "comum/asio.h"

namespace miru::canal {

// The wait between connection attempts; the default sleeps on a timer. Tests pass one that
// records the delay instead of sleeping.
using Esperar = std::function<asio::awaitable<void>(std::chrono::seconds)>;
asio::awaitable<void> esperar_no_relogio(std::chrono::seconds atraso);

// How a connection that died without a word is noticed, without changing what goes on the wire:
// TCP keep-alive probes after `ocioso` of silence, every `entre_sondas`; data (or probes) left
// unacknowledged for `sem_confirmacao` end the connection. After a close frame from the backend
// the transport gets `fim_do_fechamento` to end; the outcome is known by then.
struct PrazosDoCanal {
    std::chrono::seconds ocioso{30};
    std::chrono::seconds entre_sondas{10};
    std::chrono::milliseconds sem_confirmacao{45000};
    std::chrono::milliseconds fim_do_fechamento{5000};
    // After the network changed or the machine woke up, a ping that gets no pong within this
    // ends the connection (verificar_agora).
    std::chrono::milliseconds resposta_ao_ping{5000};
};

struct ConfiguracaoDoCanal {
    std::string token;
    // The app data folder holding the token file, deleted when the token is rejected.
    std::optional<std::filesystem::path> pasta_de_dados;
    // Every text that arrives from the backend, called inline on the channel task before the
    // next frame is read (rotear_comando through Roteamento::rotear).
    std::function<void(std::string_view)> ao_receber;
    Esperar esperar = esperar_no_relogio;
    // The channel's moments (connected, dropped, rejected; vida_do_canal.h), set before its task
    // starts so that none is missed. May be empty.
    VidaDoCanal::Aviso ao_mudar = {};
    PrazosDoCanal prazos = {};
};

// Reads MIRU_CLIENTE_CANAL_URL, logs "[miru][canal] configurado; conectando ao backend", creates
// the three handles and starts the channel task on `contexto`. Once per process.
AlcasDoCanal iniciar_canal(asio::io_context& contexto, ConfiguracaoDoCanal configuracao);

}  // namespace miru::canal
