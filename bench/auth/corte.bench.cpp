// Cutting the backend's answer (UTF-8 check with replacement, head and status line, JSON body)
// beside the floor of parsing the same JSON body alone, which the cut has to do anyway.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "auth/resposta.h"

namespace {

std::string corpo_grande() {
    nlohmann::json corpo = {{"tokenCanal", std::string(64, 't')}, {"itens", nlohmann::json::array()}};
    while (corpo.dump().size() < (1u << 20))
        corpo["itens"].push_back({{"nome", "Jo\xC3\xA3o da Silva"}, {"numero", 5511999999999}, {"ativo", true}});
    return corpo.dump();
}

const std::string kCorpo = corpo_grande();
const std::string kResposta = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n" + kCorpo;

void BM_CortarResposta(benchmark::State& estado) {
    for (auto _ : estado) benchmark::DoNotOptimize(miru::auth::cortar_resposta(kResposta));
    estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * static_cast<int64_t>(kResposta.size()));
}
BENCHMARK(BM_CortarResposta)->Unit(benchmark::kMillisecond);

void BM_PisoSoOJson(benchmark::State& estado) {
    for (auto _ : estado) benchmark::DoNotOptimize(nlohmann::json::parse(kCorpo, nullptr, false));
    estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * static_cast<int64_t>(kCorpo.size()));
}
BENCHMARK(BM_PisoSoOJson)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
