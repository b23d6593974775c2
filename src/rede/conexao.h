#pragma once
// One outgoing connection, plain TCP or TLS under the system's trusted roots, with a deadline
// that closes it. Shared by the login request and the update downloads. Heavy header (Asio SSL):
// include it from .cpp files only.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "comum/asio.h"
#include "comum/resultado.h"

#include <boost/asio/ssl.hpp>

namespace miru::rede {

inline constexpr const char* kTempoEsgotado = "tempo esgotado esperando o servidor";

class Conexao : public std::enable_shared_from_this<Conexao> {
public:
    using Tcp = asio::ip::tcp::socket;
    using Tls = asio::ssl::stream<asio::ip::tcp::socket>;

    // `executor` must serialise its handlers (a strand, or a one-thread context): the deadline's
    // handler closes the socket from there.
    static std::shared_ptr<Conexao> criar(asio::any_io_executor executor);
    ~Conexao();

    // From now on, the connection is closed once `limite` has passed; every pending and later
    // operation then fails with kTempoEsgotado.
    void definir_prazo(std::chrono::steady_clock::duration limite);
    bool expirou() const { return expirou_; }

    // Resolves the name (an address literal is used as it is), tries each address in order, and
    // with TLS loads the system roots, sets the server name and runs the handshake.
    asio::awaitable<Resultado<void>> conectar(const std::string& servidor, std::uint16_t porta,
                                              bool com_tls);

    asio::awaitable<Resultado<void>> escrever(std::string_view dados);
    // Reads what arrives; 0 once the peer closed (a TLS peer that closes without its closing
    // alert counts as closed).
    asio::awaitable<Resultado<std::size_t>> ler(asio::mutable_buffer destino);

    Tcp& tcp() { return tls_ ? tls_->next_layer() : tcp_; }
    Tls* tls() { return tls_ ? &*tls_ : nullptr; }
    void fechar();

    // The error text of a failed operation: the deadline wins over what the close caused.
    std::string texto_do_erro(const boost::system::error_code& ec) const;

private:
    explicit Conexao(asio::any_io_executor executor);

    asio::any_io_executor executor_;
    asio::ip::tcp::resolver resolvedor_;
    Tcp tcp_;
    std::optional<asio::ssl::context> contexto_tls_;
    std::optional<Tls> tls_;
    asio::steady_timer prazo_;
    bool expirou_ = false;
};

}  // namespace miru::rede
