#pragma once
// The channel's back-off wait for tests: records each delay instead of sleeping. The first
// `liberadas` waits return at once; any later one holds the channel task (as a long sleep would)
// until liberar() lets more through, so a test never races a reconnecting client.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "canal/canal.h"

namespace miru::teste {

class Esperas {
public:
    explicit Esperas(std::size_t liberadas = 0);
    canal::Esperar funcao() const;

    std::vector<int> atrasos() const;  // seconds, in the order asked
    // Waits (safety deadline) until `n` delays were asked for.
    bool esperar_atrasos(std::size_t n) const;
    void liberar(std::size_t mais);

    struct Estado;

private:
    std::shared_ptr<Estado> estado_;
};

}  // namespace miru::teste
