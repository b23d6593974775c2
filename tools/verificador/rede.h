#pragma once
// The verifier's own two servers on 127.0.0.1: a relay in front of the backend's channel (stopped,
// it is the network gone; started again on the same port, the network back) and an HTTP proxy
// that asks for a user and password, as a company proxy does.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comum/resultado.h"

namespace miru::verificador {

class Retransmissor {
public:
    explicit Retransmissor(std::uint16_t destino);  // the backend's port on 127.0.0.1
    ~Retransmissor();
    Retransmissor(const Retransmissor&) = delete;
    Retransmissor& operator=(const Retransmissor&) = delete;

    // Listens (on the port of the first start once there was one) and relays every connection.
    Resultado<void> iniciar();
    // Refuses new connections and ends the open ones.
    void parar();
    std::uint16_t porta() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// What the proxy saw of one request.
struct PedidoAoProxy {
    std::string metodo;
    std::string alvo;
    bool autenticado = false;  // carried the right Proxy-Authorization
    unsigned status = 0;       // 407 when refused for want of it
};

class ProxyComSenha {
public:
    ProxyComSenha(std::string usuario, std::string senha);
    ~ProxyComSenha();
    ProxyComSenha(const ProxyComSenha&) = delete;
    ProxyComSenha& operator=(const ProxyComSenha&) = delete;

    Resultado<void> iniciar();
    std::uint16_t porta() const;
    std::vector<PedidoAoProxy> pedidos() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The answer the proxy gives to one request head: a Proxy-Authorization of exactly these
// credentials passes; anything else is asked for them (407). Only absolute http:// targets on a
// loopback name are forwarded: the proxy must not become a way out of this machine.
struct DecisaoDoProxy {
    bool encaminhar = false;
    unsigned status = 0;  // when not forwarded
    std::string host;     // "127.0.0.1"
    std::uint16_t porta = 0;
    std::string caminho;  // origin-form target
};
DecisaoDoProxy decidir(const std::string& cabeca, const std::string& usuario, const std::string& senha);

}  // namespace miru::verificador
