// The host's cost per routed command: validation, the wrapper script, the hop to the UI thread and
// the lookup of the account's webview, against the floor of a bare JSON parse and write of the
// same command.
#include <benchmark/benchmark.h>

#include <deque>
#include <map>

#include "canal/roteamento.h"

namespace {

using namespace miru::canal;

const std::string kComando =
    R"({"tipo":"comando","comandoId":"9f0c6a52-8d1e-4d55-a7c1-3b7e2f0d9a11","contaId":"5511999990000",)"
    R"("metodo":"enviarTexto","carga":{"destino":"+5511988887777","texto":"Seu pedido 4821 saiu para )"
    R"(entrega e chega hoje ate as 18h.","esperarConfirmacao":false,"mencionados":[]}})";

void Piso(benchmark::State& estado) {
    for (auto _ : estado) {
        json valor = json::parse(kComando);
        std::string saida = valor.dump();
        benchmark::DoNotOptimize(saida);
    }
    estado.SetItemsProcessed(estado.iterations());
}

void Comando(benchmark::State& estado) {
    std::deque<std::function<void()>> fio_da_ui;
    std::map<std::string, std::size_t> webviews{{"5511999990000", 0}, {"5511977776666", 0}};
    OperacoesDeRoteamento operacoes{
        .abrir_aba = [](const std::string&) { return miru::sucesso(); },
        .executar_na_conta = [&](const std::string& conta, const std::string& script) {
            auto it = webviews.find(conta);
            if (it != webviews.end()) it->second += script.size();
        },
        .no_fio_da_ui = [&](std::function<void()> tarefa) {
            fio_da_ui.push_back(std::move(tarefa));
            return true;
        },
    };
    for (auto _ : estado) {
        rotear_comando(kComando, operacoes);
        while (!fio_da_ui.empty()) {
            fio_da_ui.front()();
            fio_da_ui.pop_front();
        }
    }
    benchmark::DoNotOptimize(webviews);
    estado.SetItemsProcessed(estado.iterations());
}

BENCHMARK(Piso);
BENCHMARK(Comando);

}  // namespace

BENCHMARK_MAIN();
