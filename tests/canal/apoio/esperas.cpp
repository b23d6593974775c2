/*
 * Each back-off wait takes a ticket, its place in the list of delays, and passes once the count of
 * released waits reaches that ticket. The state belongs jointly to this object, the function it
 * hands out and the running waits, so a mutex guards what the test thread and the channel both
 * touch.
 */
#include "apoio/esperas.h"

namespace miru::teste {

struct Esperas::Estado {
    std::mutex trava;
    std::condition_variable mudou;
    std::vector<int> atrasos;
    std::size_t liberadas = 0;
    asio::steady_timer* parada = nullptr;
};

namespace {

asio::awaitable<void> esperar(std::shared_ptr<Esperas::Estado> e, std::chrono::seconds atraso) {
    std::size_t minha;
    {
        std::lock_guard guarda(e->trava);
        e->atrasos.push_back(static_cast<int>(atraso.count()));
        minha = e->atrasos.size();
        e->mudou.notify_all();
        if (minha <= e->liberadas) co_return;
    }
    asio::steady_timer relogio(co_await asio::this_coro::executor);
    for (;;) {
        {
            std::lock_guard guarda(e->trava);
            if (minha <= e->liberadas) {
                e->parada = nullptr;
                co_return;
            }
            e->parada = &relogio;
            // This timer does not expire by itself: a cancel wakes it, and the loop then compares
            // the ticket again, so a wake-up that released too few waits goes back to sleep.
            relogio.expires_at(asio::steady_timer::time_point::max());
        }
        boost::system::error_code ignorado;
        co_await relogio.async_wait(asio::redirect_error(asio::use_awaitable, ignorado));
    }
}

}  // namespace

Esperas::Esperas(std::size_t liberadas) : estado_(std::make_shared<Estado>()) {
    estado_->liberadas = liberadas;
}

canal::Esperar Esperas::funcao() const {
    return [e = estado_](std::chrono::seconds atraso) { return esperar(e, atraso); };
}

std::vector<int> Esperas::atrasos() const {
    std::lock_guard guarda(estado_->trava);
    return estado_->atrasos;
}

bool Esperas::esperar_atrasos(std::size_t n) const {
    std::unique_lock guarda(estado_->trava);
    return estado_->mudou.wait_for(guarda, std::chrono::seconds(30),
                                   [&] { return estado_->atrasos.size() >= n; });
}

void Esperas::liberar(std::size_t mais) {
    std::lock_guard guarda(estado_->trava);
    estado_->liberadas += mais;
    // Posted to the timer's executor because a timer is not thread-safe and liberar() is called
    // from the test's thread.
    if (auto* relogio = estado_->parada)
        asio::post(relogio->get_executor(), [relogio] { relogio->cancel(); });
}

}  // namespace miru::teste
