// Page events through the channel's page-message handling: parse, translate, write, queue (and
// the channel task's taking them off the queue), against the floor of a bare JSON parse and write
// of the same page message.
#include <benchmark/benchmark.h>

#include "canal/mensagens.h"

namespace {

using namespace miru::canal;

const std::string kMensagem =
    R"({"tipo":"mensagem","dados":{"id":"false_5511988887777@c.us_3EB0C767D26A1B2E5F1A","de":"5511988887777@c.us",)"
    R"("tipo":"texto","texto":"Ola, tudo bem? Queria saber o preco do plano anual e se tem desconto.","t":1700000000}})";
const std::string kStatus = R"({"tipo":"pronta","dados":"5511999990000"})";

void Piso(benchmark::State& estado, const std::string& texto) {
    for (auto _ : estado) {
        json valor = json::parse(texto);
        std::string saida = valor.dump();
        benchmark::DoNotOptimize(saida);
    }
    estado.SetItemsProcessed(estado.iterations());
}

void Evento(benchmark::State& estado, const std::string& texto) {
    auto alcas = AlcasDoCanal::criar();
    const Agora agora = std::chrono::system_clock::now();
    for (auto _ : estado) {
        tratar_mensagem_da_pagina(alcas, "5511999990000", texto, agora);
        auto enviado = alcas.fila_de_saida->tirar();
        benchmark::DoNotOptimize(enviado);
    }
    estado.SetItemsProcessed(estado.iterations());
}

BENCHMARK_CAPTURE(Piso, mensagem, kMensagem);
BENCHMARK_CAPTURE(Evento, mensagem, kMensagem);
BENCHMARK_CAPTURE(Piso, status, kStatus);
BENCHMARK_CAPTURE(Evento, status, kStatus);

}  // namespace

BENCHMARK_MAIN();
