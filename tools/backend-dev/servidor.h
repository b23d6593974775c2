#pragma once
// The network side of the simulator: HTTP/1.1 and the channel's WebSocket on one loopback port,
// served on the server's own threads. Everything it receives goes to the Backend.
#include <cstdint>
#include <memory>

#include "backend-dev/backend.h"
#include "comum/resultado.h"

namespace miru::simulador {

struct ConfiguracaoDoServidor {
    std::uint16_t porta = 0;  // 0: a free port chosen by the system
    unsigned fios = 2;
};

class Servidor {
public:
    // Listens on 127.0.0.1 and starts serving; the error text says why it could not listen.
    // `backend` must outlive the server.
    static Resultado<std::unique_ptr<Servidor>> iniciar(Backend& backend, ConfiguracaoDoServidor configuracao = {});
    ~Servidor();  // stops serving and drops every connection
    Servidor(const Servidor&) = delete;
    Servidor& operator=(const Servidor&) = delete;

    std::uint16_t porta() const;

    struct Impl;

private:
    explicit Servidor(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace miru::simulador
