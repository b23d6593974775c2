#pragma once
// A TCP proxy on loopback in front of a test server. congelar() makes every open connection
// stop forwarding and stop reading, both ways: to the client, a connection whose path died
// without a word (its peer's window closes and nothing more is acknowledged as read).
#include <cstdint>
#include <memory>

namespace miru::teste {

class ProxyTcp {
public:
    explicit ProxyTcp(std::uint16_t porta_de_destino);
    ~ProxyTcp();
    ProxyTcp(const ProxyTcp&) = delete;
    ProxyTcp& operator=(const ProxyTcp&) = delete;

    std::uint16_t porta() const;
    // The connections open now freeze; later ones are forwarded as usual.
    void congelar();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace miru::teste
