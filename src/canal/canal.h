#pragma once
// The backend channel: one WebSocket connection held open for the life of the process. It
// reconnects with a back-off of 1, 2, 4, 8, 16, then 30 s; on every connection it first replays
// each account's last status, then the texts the last connection left unconfirmed, then serves
// the outgoing queue and the backend's messages side by side. A text counts as delivered only
// when the pong of a ping sent after it came back (pongs answer pings in order, after the frames
// before them). It stops for good only when the backend closes with code 1008 (token rejected):
// the stored token file is deleted and the queue closed.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // Each step of an opening (TCP connect, TLS handshake, WebSocket handshake) gets this long;
    // a server that accepts and never answers is then one more failed attempt.
    std::chrono::milliseconds abertura{20000};
    // Confirmation: a ping follows the texts written at most this long after them (or at once
    // when a quarter of the window went since the last one), and its pong confirms them.
    std::chrono::milliseconds entre_pings{200};
    // Unconfirmed bytes a connection may hold: a backlog goes out at the pace confirmations
    // come back instead of all at once into the kernel.
    std::size_t janela = std::size_t{256} << 10;
};

// Texts the backend has confirmed reading (the pong of a ping sent after them), in the order
// they were sent; called on the channel task. Keep it short: the channel reads nothing while
// it runs.
using AoConfirmar = std::function<void(const std::vector<TextoNaFila>&)>;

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
    AoConfirmar ao_confirmar = {};
    // With a data folder, the queue keeps its texts in the store there (fila_duravel.h), and
    // what an earlier process left goes first.
    bool guardar_fila = true;
};

// Reads MIRU_CLIENTE_CANAL_URL, logs "[miru][canal] configurado; conectando ao backend", creates
// the three handles and starts the channel task on `contexto`. Once per process.
AlcasDoCanal iniciar_canal(asio::io_context& contexto, ConfiguracaoDoCanal configuracao);

}  // namespace miru::canal
