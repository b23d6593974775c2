/*
 * Carries one outgoing connection from name lookup to optional TLS, with a timer that can cut it
 * short. The timer's handler sets expirou_ and closes the socket; each coroutine checks that flag
 * after its await, so a timeout is reported as one whatever error the close caused. escrever and
 * ler need a successful conectar, and use the TLS stream once tls_ is set.
 */
#include "rede/conexao.h"

#include <boost/asio/redirect_error.hpp>
#include <openssl/x509.h>

#include "rede/confianca_tls.h"

namespace miru::rede {

namespace {
// Puts an await's failure in ec instead of throwing; ec is held by reference and must outlive the
// await.
auto com_erro(boost::system::error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }
}  // namespace

std::shared_ptr<Conexao> Conexao::criar(asio::any_io_executor executor) {
    return std::shared_ptr<Conexao>(new Conexao(std::move(executor)));
}

Conexao::Conexao(asio::any_io_executor executor)
    : executor_(executor), resolvedor_(executor), tcp_(executor), prazo_(executor) {}

Conexao::~Conexao() = default;

void Conexao::definir_prazo(std::chrono::steady_clock::duration limite) {
    // A new expiry cancels a wait still pending, whose handler then returns on its error.
    prazo_.expires_after(limite);
    // The handler keeps the connection alive: it may run after the request's coroutine ended.
    prazo_.async_wait([eu = shared_from_this()](const boost::system::error_code& ec) {
        if (ec) return;  // cancelled: the request ended first
        eu->expirou_ = true;
        eu->fechar();
    });
}

// Cancelling the timer also lets go of the reference its handler holds. Socket errors are ignored:
// there may be no connection yet.
void Conexao::fechar() {
    boost::system::error_code ignorado;
    prazo_.cancel();
    resolvedor_.cancel();
    tcp().shutdown(Tcp::shutdown_both, ignorado);
    tcp().close(ignorado);
}

std::string Conexao::texto_do_erro(const boost::system::error_code& ec) const {
    if (expirou_) return kTempoEsgotado;
    return ec.message();
}

asio::awaitable<Resultado<void>> Conexao::conectar(const std::string& servidor, std::uint16_t porta,
                                                   bool com_tls) {
    boost::system::error_code ec;
    auto enderecos = co_await resolvedor_.async_resolve(servidor, std::to_string(porta), com_erro(ec));
    if (ec || expirou_) co_return erro(texto_do_erro(ec));
    // Tried in order; when none accepts, the last attempt's error is the answer.
    co_await asio::async_connect(tcp_, enderecos, com_erro(ec));
    if (ec || expirou_) co_return erro(texto_do_erro(ec));
    if (!com_tls) co_return sucesso();

    contexto_tls_.emplace(asio::ssl::context::tls_client);
    if (auto raizes = carregar_raizes_do_sistema(contexto_tls_->native_handle()); !raizes)
        co_return erro(raizes.erro());
    // The connected socket moves into the TLS stream, so from here on tcp() reaches it through
    // tls_.
    tls_.emplace(std::move(tcp_), *contexto_tls_);
    // Must precede the handshake, which sends the server name and checks the certificate against
    // it.
    if (auto nome = verificar_servidor(tls_->native_handle(), servidor); !nome)
        co_return erro(nome.erro());
    co_await tls_->async_handshake(asio::ssl::stream_base::client, com_erro(ec));
    if (ec || expirou_) {
        std::string texto = texto_do_erro(ec);
        // A refused certificate has its own reason, added to the handshake's general error.
        const long verificacao = SSL_get_verify_result(tls_->native_handle());
        if (!expirou_ && verificacao != X509_V_OK) {
            texto += ": ";
            texto += X509_verify_cert_error_string(verificacao);
        }
        co_return erro(texto);
    }
    co_return sucesso();
}

// The bytes of dados aren't copied: they must stay valid until the coroutine ends.
asio::awaitable<Resultado<void>> Conexao::escrever(std::string_view dados) {
    boost::system::error_code ec;
    // async_write repeats interrupted and partial writes; over TLS it ends with the data flushed.
    if (tls_) co_await asio::async_write(*tls_, asio::buffer(dados), com_erro(ec));
    else co_await asio::async_write(tcp_, asio::buffer(dados), com_erro(ec));
    if (ec || expirou_) co_return erro(texto_do_erro(ec));
    co_return sucesso();
}

// An empty destino gives an error, not 0, which is kept for the peer's close.
asio::awaitable<Resultado<std::size_t>> Conexao::ler(asio::mutable_buffer destino) {
    boost::system::error_code ec;
    std::size_t lidos = tls_ ? co_await tls_->async_read_some(destino, com_erro(ec))
                             : co_await tcp_.async_read_some(destino, com_erro(ec));
    if (expirou_) co_return erro(texto_do_erro(ec));
    if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated) co_return lidos;
    if (ec) co_return erro(texto_do_erro(ec));
    if (lidos == 0) co_return erro("leitura sem dados");  // never 0 without an error otherwise
    co_return lidos;
}

}  // namespace miru::rede
