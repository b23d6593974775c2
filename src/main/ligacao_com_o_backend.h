#pragma once
// The backend channel's state as the shell page shows it: "canal://estado" at every change and
// the command `canal_estado` for a page that starts late. The page decides when to show it.
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "canal/canal.h"
#include "canal/instante.h"
#include "servicos/comandos.h"
#include "plataforma/plataforma.h"

namespace miru {

inline constexpr const char* kEventoCanal = "canal://estado";

class LigacaoComOBackend {
public:
    explicit LigacaoComOBackend(plataforma::Plataforma& plataforma) : plataforma_(plataforma) {}

    // The channel starts, not yet connected. Any thread.
    void iniciar(canal::Agora agora);
    // The channel's own report (its task's thread): kept, then announced on the UI thread.
    void mudar(const canal::EstadoDaConexao& estado);
    // {conectado, desde} and, once the backend refused the token, rejeitado true; nullopt before
    // the channel starts. Any thread.
    std::optional<nlohmann::json> estado() const;

    // `canal_estado`: the state now; "canal nao iniciado" before the shell opens.
    void registrar_comando(ComandosDoHost& comandos);

private:
    plataforma::Plataforma& plataforma_;
    mutable std::mutex trava_;
    std::optional<nlohmann::json> estado_;
};

}  // namespace miru
