#include "casca/espera_da_ui.h"

#include <optional>

namespace miru::casca {

namespace {

constexpr const char* kInterfaceEncerrada = "a interface foi encerrada";

struct Pedido {
    explicit Pedido(std::shared_ptr<EsperaDaUi::Portao> p) : portao(std::move(p)) {}
    std::shared_ptr<EsperaDaUi::Portao> portao;
    std::optional<Resultado<void>> resultado;

    void concluir(Resultado<void> r) {
        std::lock_guard guarda(portao->trava);
        if (!resultado) resultado = std::move(r);
        portao->mudou.notify_all();
    }
};

// Owned by the queued work: when the UI thread drops the work unrun, the wait hears of it.
struct Guarda {
    explicit Guarda(std::shared_ptr<Pedido> p) : pedido(std::move(p)) {}
    Guarda(const Guarda&) = delete;
    Guarda& operator=(const Guarda&) = delete;
    ~Guarda() { pedido->concluir(erro(kInterfaceEncerrada)); }
    std::shared_ptr<Pedido> pedido;
};

}  // namespace

Resultado<void> EsperaDaUi::executar(const Postar& postar, std::function<Resultado<void>()> tarefa) {
    {
        std::lock_guard guarda(portao_->trava);
        if (portao_->liberado) return erro(kInterfaceEncerrada);
    }
    auto pedido = std::make_shared<Pedido>(portao_);
    auto guarda = std::make_shared<Guarda>(pedido);
    const bool postado = postar([guarda, tarefa = std::move(tarefa)] { guarda->pedido->concluir(tarefa()); });
    guarda.reset();
    if (!postado) return erro("a interface nao aceita mais tarefas");
    std::unique_lock espera(portao_->trava);
    portao_->mudou.wait(espera, [&] { return pedido->resultado.has_value() || portao_->liberado; });
    if (pedido->resultado) return std::move(*pedido->resultado);
    return erro(kInterfaceEncerrada);
}

void EsperaDaUi::liberar() {
    std::lock_guard guarda(portao_->trava);
    portao_->liberado = true;
    portao_->mudou.notify_all();
}

}  // namespace miru::casca
