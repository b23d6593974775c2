#pragma once
// The update task: every four hours, ask the signed manifest whether a newer version is
// published; download it, check its minisign signature, install it through the platform and
// tell the seller with a notification.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "atualizacao/http.h"
#include "comum/asio.h"
#include "comum/resultado.h"
#include "plataforma/plataforma.h"

namespace miru::atualizacao {

inline constexpr std::chrono::seconds kIntervalo{14400};
// The manifest is small; the package is held whole in memory. Neither fetch may hang the task: a
// server silent for long ends the fetch, but a slow line that keeps sending finishes the package.
inline constexpr LimitesDoPedido kLimitesDoManifesto{std::size_t{1} << 20, std::chrono::seconds(60),
                                                     std::chrono::seconds(60)};
inline constexpr LimitesDoPedido kLimitesDoPacote{std::size_t{512} << 20, std::chrono::minutes(2)};

// The waits between passes (a test gives its own).
class Relogio {
public:
    virtual ~Relogio() = default;
    virtual asio::awaitable<void> esperar(std::chrono::seconds duracao) = 0;
};
std::shared_ptr<Relogio> relogio_do_sistema();

struct Configuracao {
    std::string versao_atual;   // the running version
    std::string chave_publica;  // Base64 of the minisign public-key file
    std::string alvo;           // this build's key in `platforms`
    std::shared_ptr<Relogio> relogio;
    LimitesDoPedido limites_do_manifesto = kLimitesDoManifesto;
    LimitesDoPedido limites_do_pacote = kLimitesDoPacote;

    // From the application manifest and the build.
    static Configuracao do_aplicativo();
};

// Owned by the application. The task holds only a guarded link to the platform: once the
// Atualizador is gone, the task no longer touches the platform and ends at its next step.
class Atualizador {
public:
    Atualizador(plataforma::Plataforma& plataforma, Configuracao configuracao);
    ~Atualizador();
    Atualizador(const Atualizador&) = delete;
    Atualizador& operator=(const Atualizador&) = delete;

    // Starts the task on the runtime (its first pass at once); later calls do nothing.
    void iniciar(asio::io_context& contexto);

    struct Ligacao;

private:
    std::shared_ptr<Ligacao> ligacao_;
    bool iniciado_ = false;
};

// One pass: the version installed, or nullopt when there is no update.
asio::awaitable<Resultado<std::optional<std::string>>> uma_passagem(std::shared_ptr<Atualizador::Ligacao> ligacao);

}  // namespace miru::atualizacao
