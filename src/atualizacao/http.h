#pragma once
// GET for the updater (Beast's HTTP client over the shared TLS trust): the manifest and the
// package, following a few redirects.
#include <chrono>
#include <cstddef>
#include <string>

#include "atualizacao/url.h"
#include "comum/asio.h"

namespace miru::atualizacao {

inline constexpr int kMaximoDeRedirecionamentos = 5;

struct RespostaHttp {
    unsigned status = 0;
    std::string corpo;
};

struct LimitesDoPedido {
    std::size_t corpo;                              // largest body accepted
    std::chrono::steady_clock::duration silencio;   // longest wait for the next byte (or connection)
    // The whole exchange, redirects included; max(): no limit, a slow line may take its time.
    std::chrono::steady_clock::duration total = std::chrono::steady_clock::duration::max();
};

// The final answer after up to kMaximoDeRedirecionamentos redirects (301, 302, 303, 307, 308);
// every address along the way obeys analisar_url's rules.
asio::awaitable<Resultado<RespostaHttp>> obter(Url url, std::string aceitar, LimitesDoPedido limites);

}  // namespace miru::atualizacao
