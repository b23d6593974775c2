#pragma once
// The outgoing queue of the channel: message texts waiting to be sent to the backend. Many
// producers (page-message handlers on the UI thread), one consumer (the channel task). It lives
// for the whole process and outlasts every connection, so nothing queued while the channel is
// down is lost; it is closed only when the backend rejects the token.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace miru::canal {

class FilaDeSaida {
public:
    // Any thread; never blocks. After fechar() the text is dropped and false is returned.
    bool enfileirar(std::string texto);

    // --- The consumer's side (the channel task) ---
    // The next text, or nullopt when the queue is empty; in that case the next enfileirar()
    // calls the aviso (once) so the consumer can wake up.
    std::optional<std::string> tirar();
    // The wake-up call, run by the producer's thread outside the lock; keep it short.
    void ao_chegar(std::function<void()> aviso);

    // Drops what is queued and refuses every later text.
    void fechar();
    bool fechada() const;
    std::size_t tamanho() const;

private:
    mutable std::mutex trava_;
    std::deque<std::string> textos_;
    std::function<void()> aviso_;
    bool consumidor_esperando_ = false;
    bool fechada_ = false;
};

}  // namespace miru::canal
