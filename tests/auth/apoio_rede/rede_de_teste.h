#pragma once
// Network fixtures of the backend-session and self-update tests: a test CA with certificates
// made at test time (OpenSSL API), and small in-process servers (plain TCP or TLS) on loopback
// ephemeral ports, each on its own thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "comum/asio.h"

#include <openssl/evp.h>

namespace miru::teste {

struct CertificadoEmitido {
    std::string certificado_pem;
    std::string chave_pem;
};

// A certificate authority made in memory (EC P-256).
class AutoridadeDeTeste {
public:
    explicit AutoridadeDeTeste(const std::string& nome = "MIRU CA de teste");
    ~AutoridadeDeTeste();
    AutoridadeDeTeste(const AutoridadeDeTeste&) = delete;
    AutoridadeDeTeste& operator=(const AutoridadeDeTeste&) = delete;

    const std::string& certificado_pem() const { return certificado_pem_; }

    // A server certificate for these DNS names and IP addresses, valid from `inicio` to `fim`
    // relative to now.
    CertificadoEmitido emitir(const std::vector<std::string>& nomes_dns,
                              const std::vector<std::string>& ips = {"127.0.0.1"},
                              std::chrono::seconds inicio = std::chrono::hours(-1),
                              std::chrono::seconds fim = std::chrono::hours(24)) const;
    // The same with an RSA key of `bits` (a weak one for the TLS floor's tests).
    CertificadoEmitido emitir_rsa(const std::vector<std::string>& nomes_dns, int bits) const;

private:
    CertificadoEmitido emitir_com(EVP_PKEY* chave, const std::vector<std::string>& nomes_dns,
                                  const std::vector<std::string>& ips, std::chrono::seconds inicio,
                                  std::chrono::seconds fim) const;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string certificado_pem_;
};

// What a test server received: the raw bytes of one request, and its parts.
struct PedidoRecebido {
    std::string bytes;
    std::string metodo;
    std::string alvo;
    std::map<std::string, std::string> cabecalhos;  // names in lower case
    std::string corpo;
};

struct RespostaDeTeste {
    std::string bytes;  // written as they stand
    enum class Fim {
        fechar,              // TLS: closing alert, then close; TCP: close
        fechar_sem_alerta,   // TLS: the TCP connection is dropped with no closing alert
        silencio,            // nothing written; the connection stays open until the server ends
        calar_depois,        // `bytes` written, then silence with the connection open
    } fim = Fim::fechar;
    // When set, `bytes` go out `pedaco` at a time with `pausa` between the pieces (a slow line).
    std::size_t pedaco = 0;
    std::chrono::milliseconds pausa{0};
};

RespostaDeTeste resposta_http(int codigo, const std::string& corpo,
                              const std::string& tipo = "application/json");

class ServidorDeTeste {
public:
    using Tratador = std::function<RespostaDeTeste(const PedidoRecebido&)>;

    // Plain TCP when `certificado` is empty.
    // `versao_maxima_tls` (TLS1_1_VERSION …) makes an old server: that version at most, and
    // OpenSSL's floor for it lowered.
    explicit ServidorDeTeste(Tratador tratador, std::optional<CertificadoEmitido> certificado = {},
                             int versao_maxima_tls = 0);
    ~ServidorDeTeste();
    ServidorDeTeste(const ServidorDeTeste&) = delete;
    ServidorDeTeste& operator=(const ServidorDeTeste&) = delete;

    std::uint16_t porta() const { return porta_; }
    std::string base(const std::string& host = "127.0.0.1") const;  // scheme, host and port
    std::vector<PedidoRecebido> pedidos();
    int conexoes() const { return conexoes_; }

    // Swaps the handler while the server runs.
    void trocar(Tratador tratador);

private:
    asio::awaitable<void> aceitar();
    asio::awaitable<void> atender_conexao(asio::ip::tcp::socket socket);
    template <class Fluxo>
    asio::awaitable<void> atender(Fluxo& fluxo, std::function<void()> fechar_sem_alerta);

    asio::io_context contexto_;
    std::optional<asio::ip::tcp::acceptor> aceitador_;
    std::mutex trava_;
    Tratador tratador_;
    std::vector<PedidoRecebido> pedidos_;
    std::atomic<int> conexoes_{0};
    std::uint16_t porta_ = 0;
    struct Tls;
    std::unique_ptr<Tls> tls_;
    std::thread fio_;
};

// A server that answers every request with `codigo` and `corpo` (JSON), ending as `fim` says.
ServidorDeTeste::Tratador responde(int codigo, std::string corpo,
                                   RespostaDeTeste::Fim fim = RespostaDeTeste::Fim::fechar);

// Writes `conteudo` to a file in `pasta` and returns its path.
std::filesystem::path gravar(const std::filesystem::path& pasta, const std::string& nome,
                             const std::string& conteudo);

template <class T, class F>
asio::awaitable<void> cumprir(std::shared_ptr<std::promise<T>> promessa, F fazer) {
    auto valor = co_await fazer();
    promessa->set_value(std::move(valor));
}

// Runs a coroutine on `contexto` and waits for its value on this thread. (No lambda coroutines
// with captures: g++ 12 mishandles them.)
template <class T, class F>
T esperar(asio::io_context& contexto, F fazer) {
    auto promessa = std::make_shared<std::promise<T>>();
    auto futuro = promessa->get_future();
    asio::co_spawn(contexto, cumprir<T>(promessa, std::move(fazer)), asio::detached);
    return futuro.get();
}

// Waits (polling, up to a few seconds) until `condicao` holds; false on time-out.
bool aguardar(const std::function<bool()>& condicao,
              std::chrono::milliseconds limite = std::chrono::seconds(10));

}  // namespace miru::teste
