#include "comum/runtime.h"

namespace miru {

RuntimeAssincrono::RuntimeAssincrono(unsigned fios) : trabalho_(asio::make_work_guard(contexto_)) {
    for (unsigned i = 0; i < fios; ++i) fios_.emplace_back([this] { contexto_.run(); });
}

RuntimeAssincrono::~RuntimeAssincrono() { parar(); }

void RuntimeAssincrono::parar() {
    trabalho_.reset();
    contexto_.stop();
    for (auto& fio : fios_)
        if (fio.joinable()) fio.join();
}

}  // namespace miru
