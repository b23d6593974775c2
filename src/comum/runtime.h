#pragma once
// The asynchronous runtime: one io_context served by worker threads. The channel task, the
// login requests and the update task run here, never on the UI thread.
#include <thread>
#include <vector>

#include "comum/asio.h"

namespace miru {

class RuntimeAssincrono {
public:
    explicit RuntimeAssincrono(unsigned fios = 2);
    RuntimeAssincrono(const RuntimeAssincrono&) = delete;
    RuntimeAssincrono& operator=(const RuntimeAssincrono&) = delete;
    ~RuntimeAssincrono();  // stops the work and joins the threads

    asio::io_context& contexto() { return contexto_; }

private:
    asio::io_context contexto_;
    asio::executor_work_guard<asio::io_context::executor_type> trabalho_;
    std::vector<std::thread> fios_;
};

}  // namespace miru
