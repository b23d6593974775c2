#pragma once
// Work that another thread hands to the UI thread and waits for. The wait ends when the work
// ran, when the UI thread dropped it without running it, or when liberar() is called because the
// UI loop has ended (a loop that has stopped runs nothing more, and a thread blocked here would
// keep the process from ever ending).
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "comum/resultado.h"

namespace miru::casca {

class EsperaDaUi {
public:
    using Postar = std::function<bool(std::function<void()>)>;

    // Any thread but the UI thread.
    Resultado<void> executar(const Postar& postar, std::function<Resultado<void>()> tarefa);
    // Releases every wait now and refuses later ones. Any thread.
    void liberar();

    struct Portao {
        std::mutex trava;
        std::condition_variable mudou;
        bool liberado = false;
    };

private:
    std::shared_ptr<Portao> portao_ = std::make_shared<Portao>();
};

}  // namespace miru::casca
