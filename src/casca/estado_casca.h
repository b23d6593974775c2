#pragma once
// The shell state: created once by abrir_casca and shared by the UI thread and the channel task.
// Two locks, the registry's and the conversation area's, taken in that order when both are
// needed and never held while a webview is created or an event is emitted.
#include <mutex>
#include <optional>
#include <string>

#include "abas/aba.h"
#include "canal/estado_do_canal.h"
#include "plataforma/plataforma.h"

namespace miru::casca {

struct AreaConversa {
    double x = 240;
    double y = 48;
    double largura = 1040;
    double altura = 752;
};

class EstadoCasca {
public:
    EstadoCasca(std::optional<std::string> argumentos_do_navegador,
                std::optional<plataforma::CredenciaisBasicas> credenciais_do_proxy,
                canal::AlcasDoCanal canal)
        : argumentos_do_navegador(std::move(argumentos_do_navegador)),
          credenciais_do_proxy(std::move(credenciais_do_proxy)), canal(std::move(canal)) {}

    const std::optional<std::string> argumentos_do_navegador;
    const std::optional<plataforma::CredenciaisBasicas> credenciais_do_proxy;
    const canal::AlcasDoCanal canal;

    // Runs `f` on the registry under its lock.
    template <class F>
    auto com_registro(F&& f) {
        std::lock_guard guarda(trava_do_registro_);
        return f(registro_);
    }
    // Runs `f` on the area under its lock (never while holding it, take the registry's first).
    template <class F>
    auto com_area(F&& f) {
        std::lock_guard guarda(trava_da_area_);
        return f(area_);
    }
    // Both, in the lock order.
    template <class F>
    auto com_registro_e_area(F&& f) {
        std::lock_guard registro(trava_do_registro_);
        std::lock_guard area(trava_da_area_);
        return f(registro_, area_);
    }

private:
    std::mutex trava_do_registro_;
    abas::RegistroAbas registro_;
    std::mutex trava_da_area_;
    AreaConversa area_;
};

}  // namespace miru::casca
