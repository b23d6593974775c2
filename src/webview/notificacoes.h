#pragma once
// One account view's page notifications: a page that raises them in a loop shows one notice per
// window, never a screen full of them.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "plataforma/plataforma.h"
#include "webview/limites.h"

namespace miru::webview {

class NotificacoesDaConta {
public:
    static constexpr std::chrono::seconds kJanela{5};
    using Agendar = std::function<void(std::chrono::steady_clock::duration espera, std::function<void()> tarefa)>;
    using Mostrar = std::function<void(const plataforma::NotificacaoDaPagina&)>;

    NotificacoesDaConta(Mostrar mostrar, Agendar agendar, Relogio relogio = std::chrono::steady_clock::now);

    // The first of a burst shows at once; those within kJanela of the last shown wait, and the
    // window's end shows one for all of them: the latest one's title and click, its body saying
    // how many more came. Without a timer, the next notice after the window carries them.
    void notificar(const plataforma::NotificacaoDaPagina& notificacao);

private:
    void mostrar_agrupadas();

    Mostrar mostrar_;
    Agendar agendar_;
    Relogio relogio_;
    std::optional<std::chrono::steady_clock::time_point> ultima_;
    std::optional<plataforma::NotificacaoDaPagina> esperando_;
    std::size_t agrupadas_ = 0;
    bool agendada_ = false;
    std::shared_ptr<bool> viva_ = std::make_shared<bool>(true);
};

}  // namespace miru::webview
