#pragma once
// The simulator in process for a test: the demo seed, a clock the test moves by hand, and the
// server on a free loopback port.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "apoio/cliente.h"
#include "backend-dev/backend.h"
#include "backend-dev/servidor.h"

namespace miru::teste {

class RelogioDeTeste {
public:
    // 2025-06-01T12:00:00Z.
    RelogioDeTeste() : nanos_(std::chrono::nanoseconds(std::chrono::seconds(1748779200)).count()) {}
    simulador::Instante agora() const {
        return simulador::Instante(std::chrono::duration_cast<simulador::Instante::duration>(std::chrono::nanoseconds(nanos_.load())));
    }
    void avancar(std::chrono::nanoseconds quanto) { nanos_ += quanto.count(); }

private:
    std::atomic<std::int64_t> nanos_;
};

// The repository's folder (ctest sets MIRU_RAIZ).
std::filesystem::path raiz_do_repositorio();

class Simulador : public ::testing::Test {
protected:
    Simulador();
    explicit Simulador(simulador::ConfiguracaoDoBackend configuracao);

    std::uint16_t porta() const { return servidor->porta(); }
    ClienteHttp cliente() const { return ClienteHttp(porta()); }

    // The host's login, written as the client writes it (one request, Connection: close).
    RespostaHttp login_do_host(const std::string& email, const std::string& senha);
    // A channel token for a seeded person, through the host's login.
    std::string token_de_canal(const std::string& email = "vera@aurora.demo");

    RelogioDeTeste relogio;
    std::unique_ptr<simulador::Backend> backend;
    std::unique_ptr<simulador::Servidor> servidor;
};

// Head and body of a raw HTTP answer.
RespostaHttp ler_resposta_crua(const std::string& bytes);

inline constexpr const char* kSenhaDemo = "miru-demo-2025";

}  // namespace miru::teste
