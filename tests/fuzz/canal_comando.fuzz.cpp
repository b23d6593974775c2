// Arbitrary text from the backend into command routing: nothing may crash, and whatever reaches
// an account page is a whole wrapper script.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string_view>

#include "canal/roteamento.h"

namespace {

using namespace miru::canal;

// Stands in for the UI thread: tasks wait here until the routing call has returned, as they would
// with a real queue.
std::deque<std::function<void()>> fio_da_ui;

const OperacoesDeRoteamento& operacoes() {
    static const OperacoesDeRoteamento ops{
        .abrir_aba = [](const std::string& conta) -> miru::Resultado<void> {
            // The length of the account id decides, so inputs reach both outcomes: "a" is refused,
            // "ab" opens.
            if (conta.size() % 2) return miru::erro("aba recusada");
            return miru::sucesso();
        },
        .executar_na_conta = [](const std::string&, const std::string& script) {
            if (!script.starts_with("(function(){var id=\"") || !script.ends_with("}}}}));});})()"))
                std::abort();
        },
        .no_fio_da_ui = [](std::function<void()> tarefa) {
            fio_da_ui.push_back(std::move(tarefa));
            return true;
        },
    };
    return ops;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    rotear_comando(std::string_view(reinterpret_cast<const char*>(dados), tamanho), operacoes());
    while (!fio_da_ui.empty()) {
        // The task runs while still in the queue and is removed afterwards. Tasks it adds are
        // drained too, so nothing carries over to the next input.
        fio_da_ui.front()();
        fio_da_ui.pop_front();
    }
    return 0;
}
