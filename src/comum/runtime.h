#pragma once
// The asynchronous runtime: one io_context served by worker threads. The channel task, the
// login requests and the update task run here, never on the UI thread.
#include <functional>
#include <thread>
#include <vector>

#include "comum/asio.h"

namespace miru {

class RuntimeAssincrono {
public:
    // `ao_iniciar_fio` runs first in each worker thread (the crash report's set-up, in the client).
    explicit RuntimeAssincrono(unsigned fios = 2, std::function<void()> ao_iniciar_fio = {});
    RuntimeAssincrono(const RuntimeAssincrono&) = delete;
    RuntimeAssincrono& operator=(const RuntimeAssincrono&) = delete;
    ~RuntimeAssincrono();  // parar()

    // Stops the work and joins the threads; what was still waiting is dropped with the context.
    // Once per process end, from a thread that is not one of the runtime's; again, nothing.
    void parar();

    asio::io_context& contexto() { return contexto_; }

private:
    asio::io_context contexto_;
    asio::executor_work_guard<asio::io_context::executor_type> trabalho_;
    std::vector<std::thread> fios_;
};

}  // namespace miru
