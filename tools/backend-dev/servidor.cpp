// The HTTP and WebSocket server. Beast lives only in this file: it is slow to compile.
#include "backend-dev/servidor.h"

#include <deque>
#include <exception>
#include <thread>
#include <variant>
#include <vector>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "backend-dev/erros.h"
#include "comum/asio.h"
#include "comum/log.h"

namespace miru::simulador {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

constexpr std::size_t kLimiteDoCorpo = std::size_t{64} << 20;  // commands may carry media
constexpr std::size_t kLimiteDaMensagem = std::size_t{64} << 20;
constexpr auto kOcioDaConexao = std::chrono::seconds(120);
constexpr auto kPrazoDeEscrita = std::chrono::seconds(30);
// A long poll with one second left is tried at most about 50 times.
constexpr auto kIntervaloDeReconsulta = std::chrono::milliseconds(20);

// Makes an awaited operation report failure through `ec` instead of throwing. `ec` has to live
// until the operation ends, and each await overwrites it, so it must be tested before the next
// one.
auto com_erro(beast::error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

// Copies instead of moving, because the caller still needs the HTTP request for its version,
// keep-alive and method, or for the WebSocket handshake.
Pedido converter(const http::request<http::string_body>& http_pedido) {
    Pedido pedido;
    pedido.metodo = std::string(http_pedido.method_string());
    std::string alvo(http_pedido.target());
    auto interrogacao = alvo.find('?');
    // Splits at the first "?": "/v1/x?a=1" gives the path "/v1/x" and the query "a=1". Without
    // one, npos makes substr take the whole target. The path stays encoded.
    pedido.caminho = alvo.substr(0, interrogacao);
    if (interrogacao != std::string::npos) pedido.consulta = ler_consulta(std::string_view(alvo).substr(interrogacao + 1));
    for (const auto& campo : http_pedido)
        pedido.cabecalhos.emplace_back(std::string(campo.name_string()), std::string(campo.value()));
    pedido.corpo = http_pedido.body();
    return pedido;
}

// A handler that throws is the server's fault: 500 with a correlation id in the log.
Resposta atender_sem_excecao(Backend& backend, Pedido& pedido) {
    try {
        // HTTP also allows targets such as "*", which are not paths, so they are turned away
        // before the routes see them.
        if (!pedido.caminho.starts_with('/')) return requisicao_invalida("/", "alvo da requisicao invalido");
        return backend.atender(pedido);
    } catch (const std::exception& e) {
        // The exception's text goes to the log only; the client gets a fixed message.
        registrar(std::string("[backend-dev] falha ao atender ") + pedido.metodo + " " + pedido.caminho + ": " + e.what());
        return problema(500, "ERRO_INTERNO", "Falha do simulador");
    }
}

http::response<http::string_body> montar(const Resposta& resposta, unsigned versao, bool manter, bool so_cabeca) {
    http::response<http::string_body> r{static_cast<http::status>(resposta.status), versao};
    r.set(http::field::server, "miru-backend-dev");
    // insert, unlike set, keeps repeated names, so an answer can carry several Set-Cookie headers.
    for (const auto& [nome, valor] : resposta.cabecalhos) r.insert(nome, valor);
    r.body() = resposta.corpo;
    // Works out Content-Length from the body, so it must come after the body is assigned and
    // before HEAD clears it.
    r.prepare_payload();
    r.keep_alive(manter);
    if (so_cabeca) r.body().clear();  // HEAD: the length of the body it would have had, no body
    return r;
}

// One channel: the reader runs in the connection's coroutine; what the central sends goes
// through a queue drained by one writer at a time, so writes and the close never overlap.
class SessaoDoCanal : public ConexaoDoCanal, public std::enable_shared_from_this<SessaoDoCanal> {
public:
    explicit SessaoDoCanal(websocket::stream<beast::tcp_stream> ws) : ws_(std::move(ws)) {}

    websocket::stream<beast::tcp_stream>& ws() { return ws_; }

    void enviar(std::string texto) override { enfileirar(std::move(texto)); }
    void fechar(std::uint16_t codigo, std::string motivo) override { enfileirar(Fechamento{codigo, std::move(motivo)}); }

private:
    struct Fechamento {
        std::uint16_t codigo;
        std::string motivo;
    };
    using Item = std::variant<std::string, Fechamento>;

    // May be called from any thread: the post moves the work to the connection's strand, the only
    // place where the queue and both flags are touched, so no mutex is needed. shared_from_this
    // requires the session to be owned by a shared_ptr already.
    void enfileirar(Item item) {
        asio::post(ws_.get_executor(), [self = shared_from_this(), item = std::move(item)]() mutable {
            if (self->encerrada_) return;
            self->fila_.push_back(std::move(item));
            if (self->escrevendo_) return;
            // Set before the writer starts, so an item posted in between only joins the queue and
            // does not start a second writer.
            self->escrevendo_ = true;
            asio::co_spawn(self->ws_.get_executor(), escrever(self), asio::detached);
        });
    }

    static asio::awaitable<void> escrever(std::shared_ptr<SessaoDoCanal> self) {
        while (!self->fila_.empty() && !self->encerrada_) {
            // Moved into the coroutine so that the text being written stays alive and in place
            // while the queue changes.
            auto item = std::move(self->fila_.front());
            self->fila_.pop_front();
            beast::error_code ec;
            if (auto* texto = std::get_if<std::string>(&item)) {
                self->ws_.text(true);
                co_await self->ws_.async_write(asio::buffer(*texto), com_erro(ec));
            } else {
                auto& fechamento = std::get<Fechamento>(item);
                // Set before waiting, so anything posted while the close is under way is dropped
                // and the loop ends after it.
                self->encerrada_ = true;
                co_await self->ws_.async_close(websocket::close_reason(static_cast<websocket::close_code>(fechamento.codigo), fechamento.motivo),
                                               com_erro(ec));
            }
            if (ec) self->encerrada_ = true;
        }
        self->fila_.clear();
        // There is no await between the loop's last test and this line, so on the strand no item
        // can slip in and be left without a writer.
        self->escrevendo_ = false;
    }

    websocket::stream<beast::tcp_stream> ws_;
    std::deque<Item> fila_;
    bool escrevendo_ = false;
    bool encerrada_ = false;
};

}  // namespace

struct Servidor::Impl {
    Impl(Backend& b, unsigned n) : backend(b), fios_pedidos(n == 0 ? 1 : n), aceitador(contexto) {}

    // Not owned, so it has to outlive the server. Connections on different threads call it at the
    // same time when there is more than one thread.
    Backend& backend;
    unsigned fios_pedidos;
    std::uint16_t porta = 0;
    // Declared before the acceptor, which is built on it and has to be destroyed first.
    asio::io_context contexto;
    tcp::acceptor aceitador;
    std::vector<std::thread> fios;

    asio::awaitable<void> aceitar() {
        for (;;) {
            beast::error_code ec;
            // Each connection gets its own strand, so its handlers never run in parallel even
            // though several threads share the context.
            tcp::socket socket = co_await aceitador.async_accept(asio::make_strand(contexto), com_erro(ec));
            if (ec == asio::error::operation_aborted || !aceitador.is_open()) co_return;
            if (ec) continue;
            // Taken before the socket is moved; as arguments of one call, the two could be
            // evaluated in either order.
            auto executor = socket.get_executor();
            asio::co_spawn(executor, servir_conexao(std::move(socket)), asio::detached);
        }
    }

    asio::awaitable<void> servir_conexao(tcp::socket socket) {
        beast::tcp_stream stream(std::move(socket));
        // Lives across requests because a read may already have brought in the start of the next
        // one.
        beast::flat_buffer buffer;
        for (;;) {
            // A parser serves a single message, so each turn needs a new one.
            http::request_parser<http::string_body> leitor;
            leitor.body_limit(kLimiteDoCorpo);
            stream.expires_after(kOcioDaConexao);
            beast::error_code ec;
            co_await http::async_read(stream, buffer, leitor, com_erro(ec));
            // The rest of the body is still unread, so the connection can't carry another request
            // and closes after the answer.
            if (ec == http::error::body_limit) {
                auto r = montar(problema(413, "ARQUIVO_GRANDE", "Corpo grande demais"), 11, false, false);
                stream.expires_after(kPrazoDeEscrita);
                co_await http::async_write(stream, r, com_erro(ec));
                break;
            }
            if (ec) break;  // closed, idle too long, or not HTTP
            auto http_pedido = leitor.release();

            if (websocket::is_upgrade(http_pedido)) {
                // The stream moves away for good, hence the return that skips the shutdown below.
                co_await servir_canal(std::move(stream), std::move(http_pedido));
                co_return;
            }
            Pedido pedido = converter(http_pedido);
            // Runs without suspending, so a slow handler occupies one of the server's threads.
            Resposta resposta = atender_sem_excecao(backend, pedido);
            // The API's traffic, one line each (the control endpoint and the page files are not).
            if (pedido.caminho.starts_with("/v1/"))
                registrar("[backend-dev][http] " + pedido.metodo + " " + pedido.caminho + " " +
                          std::to_string(resposta.status));
            co_await esperar_reconsulta(resposta);
            const bool manter = http_pedido.keep_alive();
            auto r = montar(resposta, http_pedido.version(), manter, http_pedido.method() == http::verb::head);
            stream.expires_after(kPrazoDeEscrita);
            co_await http::async_write(stream, r, com_erro(ec));
            if (ec || !manter) break;
        }
        beast::error_code ignorado;
        // Closes only the sending side, so the client can still read the last answer; an error
        // here just means the peer has already gone.
        stream.socket().shutdown(tcp::socket::shutdown_send, ignorado);
    }

    // A long poll: the answer waits until its condition holds or its time runs out.
    static asio::awaitable<void> esperar_reconsulta(Resposta& resposta) {
        if (!resposta.reconsulta) co_return;
        // Taken out first, since a new answer replaces the whole of `resposta`. If the time runs
        // out, the original answer is the one sent.
        auto reconsulta = std::move(*resposta.reconsulta);
        resposta.reconsulta.reset();
        asio::steady_timer relogio(co_await asio::this_coro::executor);
        while (std::chrono::steady_clock::now() < reconsulta.ate) {
            relogio.expires_after(kIntervaloDeReconsulta);
            beast::error_code ec;
            co_await relogio.async_wait(com_erro(ec));
            if (auto nova = reconsulta.tentar()) {
                resposta = std::move(*nova);
                co_return;
            }
        }
    }

    // Admission is decided before the upgrade and ends in one of three ways: a plain HTTP refusal,
    // a handshake followed at once by a 1008 close, or an open channel.
    asio::awaitable<void> servir_canal(beast::tcp_stream stream, http::request<http::string_body> http_pedido) {
        Pedido pedido = converter(http_pedido);
        auto admissao = backend.admitir_no_canal(pedido);
        beast::error_code ec;
        if (admissao.recusa) {
            registrar("[backend-dev][canal] abertura recusada com HTTP " + std::to_string(admissao.recusa->status));
            auto r = montar(*admissao.recusa, http_pedido.version(), false, false);
            stream.expires_after(kPrazoDeEscrita);
            co_await http::async_write(stream, r, com_erro(ec));
            stream.socket().shutdown(tcp::socket::shutdown_send, ec);
            co_return;
        }

        // The WebSocket stream keeps its own timeouts, and the timer left over from the HTTP read
        // would cut the channel off.
        stream.expires_never();
        websocket::stream<beast::tcp_stream> ws(std::move(stream));
        websocket::stream_base::timeout prazos{};
        prazos.handshake_timeout = std::chrono::seconds(30);
        // The client has no heartbeat of its own: the server's pings find dead connections.
        prazos.idle_timeout = std::chrono::seconds(60);
        // Pings go out after half the idle time, so 30 quiet seconds bring a ping and 60 end the
        // connection.
        prazos.keep_alive_pings = true;
        ws.set_option(prazos);
        ws.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& r) { r.set(http::field::server, "miru-backend-dev"); }));
        ws.read_message_max(kLimiteDaMensagem);
        co_await ws.async_accept(http_pedido, com_erro(ec));
        if (ec) co_return;

        auto sessao = std::make_shared<SessaoDoCanal>(std::move(ws));
        std::optional<std::uint64_t> id;
        // `id` stays empty both when admission asks for the close and when abrir_canal refuses.
        if (!admissao.fechar_com_1008) id = backend.abrir_canal(admissao, sessao);
        if (!id) {
            const auto motivo = admissao.fechar_com_1008.value_or("token revogado");
            registrar("[backend-dev][canal] canal recusado com 1008: " + motivo);
            // The close is only queued; the loop below keeps reading until it ends the stream, and
            // without an `id` whatever arrives is discarded.
            sessao->fechar(1008, motivo);
        }

        beast::flat_buffer entrada;
        for (;;) {
            // Without this, the next message would be appended to the previous one.
            entrada.clear();
            co_await sessao->ws().async_read(entrada, com_erro(ec));
            if (ec) break;
            if (id) backend.central().receber(*id, beast::buffers_to_string(entrada.data()));
        }
        // Any read error leads here, an ordinary close included, so an opened channel is always
        // paired with a disconnection.
        if (id) backend.central().desconectar(*id);
    }
};

Servidor::Servidor(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Resultado<std::unique_ptr<Servidor>> Servidor::iniciar(Backend& backend, ConfiguracaoDoServidor configuracao) {
    auto impl = std::make_unique<Impl>(backend, configuracao.fios);
    beast::error_code ec;
    // Loopback only: other machines can't connect.
    const tcp::endpoint ponto(asio::ip::make_address_v4("127.0.0.1"), configuracao.porta);
    impl->aceitador.open(ponto.protocol(), ec);
    // Each step runs only if the previous ones succeeded, so `ec` keeps the first failure for the
    // message.
    if (!ec) impl->aceitador.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) impl->aceitador.bind(ponto, ec);
    if (!ec) impl->aceitador.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return erro("nao consegui ouvir em 127.0.0.1:" + std::to_string(configuracao.porta) + ": " + ec.message());
    // With port 0 the system picks a free one, so the real number is read back. The backend learns
    // it before any thread starts serving.
    impl->porta = impl->aceitador.local_endpoint().port();
    backend.definir_porta(impl->porta);

    // Queued before the threads start; with no work pending, run() would return at once.
    asio::co_spawn(impl->contexto, impl->aceitar(), asio::detached);
    for (unsigned i = 0; i < impl->fios_pedidos; ++i)
        impl->fios.emplace_back([contexto = &impl->contexto] { contexto->run(); });
    return std::unique_ptr<Servidor>(new Servidor(std::move(impl)));
}

Servidor::~Servidor() {
    // stop makes run() return without waiting for open connections. The joins must finish before
    // impl_ is destroyed, because the threads use its context through a raw pointer.
    impl_->contexto.stop();
    for (auto& fio : impl_->fios) fio.join();
}

std::uint16_t Servidor::porta() const { return impl_->porta; }

}  // namespace miru::simulador
