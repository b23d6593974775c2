#include "comum/runtime.h"

namespace miru {

RuntimeAssincrono::RuntimeAssincrono(unsigned fios, std::function<void()> ao_iniciar_fio)
    : trabalho_(asio::make_work_guard(contexto_)) {
    for (unsigned i = 0; i < fios; ++i)
        fios_.emplace_back([this, ao_iniciar_fio] {
            if (ao_iniciar_fio) ao_iniciar_fio();
            contexto_.run();
        });
}

RuntimeAssincrono::~RuntimeAssincrono() { parar(); }

void RuntimeAssincrono::parar() {
    trabalho_.reset();
    contexto_.stop();
    for (auto& fio : fios_)
        if (fio.joinable()) fio.join();
}

}  // namespace miru
