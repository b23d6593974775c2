#pragma once
// The channel's life as the rest of the host sees it: the three moments of a connection (it
// opened, it dropped, the token was rejected) for whoever shows them, and the two requests the
// host makes of the channel task (reconnect now; stop, at the end of the process).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace miru::canal {

enum class MomentoDoCanal { conectado, caiu, rejeitado };

struct EstadoDaConexao {
    bool conectado = false;
    bool rejeitado = false;
    // When the channel last connected, dropped or was rejected; unset before the first moment.
    std::optional<std::chrono::system_clock::time_point> desde;
};

class VidaDoCanal {
public:
    using Aviso = std::function<void(MomentoDoCanal, const EstadoDaConexao&)>;

    // Called on the channel task at every moment, after the state changed; empty by default. Keep
    // it short: the channel reads and writes nothing while it runs.
    void ao_mudar(Aviso aviso);
    EstadoDaConexao estado() const;

    // Any thread. Drops the current connection or attempt, or cuts the back-off wait short, and
    // connects at once (after the machine woke up or the network changed: the connection may be
    // dead without either end having been told).
    void reconectar_agora();
    // Any thread. The network changed or the machine woke up: an open connection is asked for a
    // pong and dropped only when none comes in time (PrazosDoCanal::resposta_ao_ping); a burst
    // of requests makes one check. Without an open connection, connects at once.
    void verificar_agora();
    // Any thread. The channel task ends at its next step (the process is ending).
    void parar();
    // Any thread but the channel's. The process is ending: a connection that is open gets up to
    // `prazo` to send what the queue holds and have it confirmed, then closes normally; without
    // one the task stops at once. Returns when the task has ended, or after `prazo` and a little
    // more (what is left waits in the store).
    void encerrar(std::chrono::milliseconds prazo);

    // --- The channel task's side ---
    void anunciar(MomentoDoCanal momento, std::chrono::system_clock::time_point agora);
    void ligar(std::function<void()> reconectar, std::function<void()> parar,
               std::function<void()> verificar = {},
               std::function<void(std::chrono::milliseconds)> drenar = {});
    // The task has ended (encerrar() returns).
    void terminou();

private:
    mutable std::mutex trava_;
    Aviso aviso_;
    EstadoDaConexao estado_;
    std::function<void()> reconectar_;
    std::function<void()> parar_;
    std::function<void()> verificar_;
    std::function<void(std::chrono::milliseconds)> drenar_;
    bool parada_pedida_ = false;
    bool terminou_ = false;
    std::condition_variable fim_;
};

}  // namespace miru::canal
