/*
 * The test's thread drives an io_context that runs on a single server thread: a step is posted
 * there, its completion handler fulfils a promise, and the caller waits on the future under a
 * deadline. ServidorWs accepts a TCP client, wraps it in a plain or TLS connection and runs the
 * opening handshake before handing it over. Received messages come back through a pending read
 * shared by ler() and ping(), while pongs cross between the threads in a queue guarded by a mutex.
 */
#include "apoio/servidor_ws.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>

#if !defined(_WIN32)
#include <sys/ioctl.h>
#endif

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "apoio_rede/rede_de_teste.h"
#include "comum/asio.h"

namespace miru::teste {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// Only a safety net against a hung test; nothing here measures time.
constexpr auto kPrazo = std::chrono::seconds(30);

template <class T>
T aguardar(std::future<T>& futuro, const char* o_que) {
    if (futuro.wait_for(kPrazo) != std::future_status::ready)
        throw std::runtime_error(std::string("servidor de teste: prazo esgotado em ") + o_que);
    return futuro.get();
}

class ConexaoBase : public ConexaoWs {
public:
    // Runs once, before the other operations: it fills pedido() and, unless it refuses, completes
    // the websocket handshake. A failed step throws, and the connection then stays in the server's
    // list until teardown.
    virtual void abrir(const std::optional<std::string>& subprotocolo, bool recusar) = 0;
    virtual void encerrar() = 0;  // on the server's thread
};

// Camada is the layer beneath the websocket, a tcp_stream or an ssl_stream over one. Only the TLS
// handshake is specific to one of them; the rest goes through next_layer() and get_lowest_layer(),
// which fit both.
template <class Camada>
class ConexaoImpl final : public ConexaoBase {
public:
    template <class... Args>
    explicit ConexaoImpl(asio::io_context& contexto, Args&&... args)
        : contexto_(contexto), ws_(std::forward<Args>(args)...) {}

    const PedidoDeAbertura& pedido() const override { return pedido_; }

    void abrir(const std::optional<std::string>& subprotocolo, bool recusar) override {
        // The TLS handshake has to come first, because the HTTP request is then read through the
        // encrypted layer.
        if constexpr (!std::is_same_v<Camada, beast::tcp_stream>) {
            auto ec = rodar<beast::error_code>("aperto TLS", [this](auto pronto) {
                ws_.next_layer().async_handshake(ssl::stream_base::server,
                                                 [pronto](beast::error_code e) { pronto(e); });
            });
            if (ec) throw std::runtime_error("servidor de teste: aperto TLS: " + ec.message());
        }
        // The request is read here instead of inside async_accept() so that its line and headers
        // can be recorded and a 401 can be sent in place of the upgrade. The parsed request is
        // passed to async_accept() further down.
        auto ec = rodar<beast::error_code>("pedido de abertura", [this](auto pronto) {
            http::async_read(ws_.next_layer(), buffer_, pedido_http_,
                             [pronto](beast::error_code e, std::size_t) { pronto(e); });
        });
        if (ec) throw std::runtime_error("servidor de teste: pedido: " + ec.message());
        pedido_.metodo = std::string(pedido_http_.method_string());
        pedido_.alvo = std::string(pedido_http_.target());
        for (const auto& campo : pedido_http_)
            pedido_.cabecalhos.emplace_back(std::string(campo.name_string()), std::string(campo.value()));

        if (recusar) {
            rodar<beast::error_code>("recusa", [this](auto pronto) {
                // Held by the completion handler, since async_write() keeps just a reference to
                // the response while it runs.
                auto resposta = std::make_shared<http::response<http::string_body>>(
                    http::status::unauthorized, 11);
                resposta->set(http::field::content_type, "text/plain");
                resposta->body() = "nao autorizado";
                resposta->prepare_payload();
                http::async_write(ws_.next_layer(), *resposta,
                                  [this, resposta, pronto](beast::error_code e, std::size_t) {
                                      // Closed before the result is reported, so the caller
                                      // continues with this side of the connection already shut.
                                      encerrar();
                                      pronto(e);
                                  });
            });
            return;
        }
        // Beast calls this from within a read, so a pong is noticed while a read is pending. The
        // view is valid only during the call, hence the copy into the queue.
        ws_.control_callback([this](websocket::frame_type tipo, beast::string_view dados) {
            if (tipo != websocket::frame_type::pong) return;
            std::lock_guard guarda(trava_);
            pongs_.emplace_back(dados);
            mudou_.notify_all();
        });
        // 256 << 20 is 268,435,456 bytes, far above the 8 MiB texts the tests make the client
        // send.
        ws_.read_message_max(std::size_t{256} << 20);
        // The decorator must be in place before async_accept(), which builds the response it
        // edits.
        if (subprotocolo) {
            ws_.set_option(websocket::stream_base::decorator(
                [nome = *subprotocolo](websocket::response_type& r) {
                    r.set(http::field::sec_websocket_protocol, nome);
                }));
        }
        ec = rodar<beast::error_code>("aceite", [this](auto pronto) {
            ws_.async_accept(pedido_http_, [pronto](beast::error_code e) { pronto(e); });
        });
        if (ec) throw std::runtime_error("servidor de teste: aceite: " + ec.message());
    }

    std::optional<std::string> ler() override {
        // A read that ping() left pending is taken over, because a websocket stream allows one
        // read at a time. The future is moved out before waiting, so the next call starts a new
        // read.
        if (!leitura_) comecar_leitura();
        auto futuro = std::move(*leitura_);
        leitura_.reset();
        return aguardar(futuro, "leitura");
    }

    void enviar(std::string_view texto, bool binaria) override {
        // The text is copied into a shared string that the handler holds until the write ends. The
        // error code is not looked at: sending on a lost connection returns normally, and running
        // out of time is what throws.
        rodar<beast::error_code>("envio", [this, dados = std::make_shared<std::string>(texto),
                                           binaria](auto pronto) {
            ws_.binary(binaria);
            ws_.async_write(asio::buffer(*dados),
                            [dados, pronto](beast::error_code e, std::size_t) { pronto(e); });
        });
    }

    void ping(std::string_view dados) override {
        // The payload can be at most 125 bytes, the capacity of ping_data and the limit for a
        // control frame.
        rodar<beast::error_code>("ping", [this, carga = std::string(dados)](auto pronto) {
            ws_.async_ping(websocket::ping_data(carga.data(), carga.size()),
                           [pronto](beast::error_code e) { pronto(e); });
        });
        if (!leitura_) comecar_leitura();
    }

    std::string esperar_pong() override {
        std::unique_lock guarda(trava_);
        // The predicate also covers a pong that arrived before this call. Pongs are handed out
        // oldest first, one per call.
        if (!mudou_.wait_for(guarda, kPrazo, [this] { return !pongs_.empty(); }))
            throw std::runtime_error("servidor de teste: prazo esgotado esperando o pong");
        std::string dados = std::move(pongs_.front());
        pongs_.pop_front();
        return dados;
    }

    void fechar(std::uint16_t codigo) override {
        // async_close() sends the close frame and waits for the client's reply, discarding
        // messages that arrive before it; fechar_lendo() is the variant that keeps them.
        rodar<beast::error_code>("fechamento", [this, codigo](auto pronto) {
            ws_.async_close(websocket::close_reason(codigo), [pronto](beast::error_code e) { pronto(e); });
        });
    }

    void cortar() override {
        rodar<bool>("corte", [this](auto pronto) {
            beast::error_code ignorado;
            // Going to the lowest layer skips the websocket and TLS layers, so neither gets to
            // send its own goodbye.
            auto& socket = beast::get_lowest_layer(ws_).socket();
            socket.shutdown(tcp::socket::shutdown_both, ignorado);
            socket.close(ignorado);
            pronto(true);
        });
    }

    void derrubar() override {
        rodar<bool>("derrubada", [this](auto pronto) {
            beast::error_code ignorado;
            auto& socket = beast::get_lowest_layer(ws_).socket();
            // What the server wrote reaches the client first (a reset drops what is unsent): the
            // test decides what the client has seen before the reset.
#if defined(TIOCOUTQ)
            for (int i = 0; i < 1000 && socket.is_open(); ++i) {
                int na_fila = 0;
                // The loop makes at most 1000 rounds of 1 ms, so about a second, and blocks the
                // server's thread meanwhile. A failed ioctl ends it as an empty queue does.
                if (ioctl(socket.native_handle(), TIOCOUTQ, &na_fila) != 0 || na_fila == 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
#else
            // No count of unsent bytes to read here: they get a moment to leave.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
#endif
            // Linger with a zero timeout turns the close into a reset, so it has to be set before
            // close().
            socket.set_option(tcp::socket::linger(true, 0), ignorado);
            socket.close(ignorado);
            pronto(true);
        });
    }

    void escrever_cru(std::string bytes) override {
        rodar<beast::error_code>("escrita crua", [this, dados = std::make_shared<std::string>(
                                                            std::move(bytes))](auto pronto) {
            // Writing to the layer below the websocket adds no framing, though under TLS the bytes
            // are still encrypted.
            asio::async_write(ws_.next_layer(), asio::buffer(*dados),
                              [dados, pronto](beast::error_code e, std::size_t) { pronto(e); });
        });
    }

    void enviar_fechamento(std::optional<std::uint16_t> codigo) override {
        // 0x88 is the final-fragment bit 0x80 plus opcode 8, close; the second byte is the payload
        // length, with no mask bit. The code follows with its high byte first: 1008 is 0x03F0, so
        // the frame is 88 02 03 F0.
        std::string quadro{static_cast<char>(0x88), static_cast<char>(codigo ? 2 : 0)};
        if (codigo) {
            quadro.push_back(static_cast<char>(*codigo >> 8));
            quadro.push_back(static_cast<char>(*codigo & 0xff));
        }
        escrever_cru(std::move(quadro));
    }

    std::vector<std::string> fechar_lendo(std::optional<std::uint16_t> codigo) override {
        // The websocket stream does not know about a close frame written as raw bytes, so it goes
        // on delivering messages. The client's close reply makes the read fail, ler() gives
        // nullopt and the loop ends.
        enviar_fechamento(codigo);
        std::vector<std::string> lidas;
        while (auto m = ler()) lidas.push_back(std::move(*m));
        return lidas;
    }

    std::size_t disponivel() override {
        return rodar<std::size_t>("disponivel", [this](auto pronto) {
            beast::error_code ignorado;
            // Counts what the kernel holds, so over TLS these are encrypted bytes; a failed query
            // gives 0.
            pronto(beast::get_lowest_layer(ws_).socket().available(ignorado));
        });
    }

    void encerrar() override {
        beast::error_code ignorado;
        beast::get_lowest_layer(ws_).socket().close(ignorado);
    }

private:
    // Starts an operation on the server's thread and waits for the value it completes with.
    template <class T, class F>
    T rodar(const char* nome, F iniciar) {
        // The handler shares the promise, so an operation that completes after the deadline still
        // has somewhere to put its value. The operation must call its callback exactly once: a
        // second call would throw, and no call runs into the deadline. Calling rodar() on the
        // server's thread would make that thread wait for itself.
        auto promessa = std::make_shared<std::promise<T>>();
        auto futuro = promessa->get_future();
        asio::post(contexto_, [promessa, iniciar = std::move(iniciar)]() mutable {
            iniciar([promessa](T valor) { promessa->set_value(std::move(valor)); });
        });
        return aguardar(futuro, nome);
    }

    void comecar_leitura() {
        auto promessa = std::make_shared<std::promise<std::optional<std::string>>>();
        leitura_ = promessa->get_future();
        asio::post(contexto_, [this, promessa] {
            entrada_.clear();
            ws_.async_read(entrada_, [this, promessa](beast::error_code e, std::size_t) {
                // A close frame, an end of stream and a transport error all become nullopt, so the
                // test sees one kind of ending.
                if (e) promessa->set_value(std::nullopt);
                else promessa->set_value(beast::buffers_to_string(entrada_.data()));
                entrada_.clear();
                entrada_.shrink_to_fit();  // long runs keep many ended connections around
            });
        });
    }

    asio::io_context& contexto_;
    websocket::stream<Camada> ws_;
    // Used for the HTTP request alone; websocket messages go into entrada_.
    beast::flat_buffer buffer_;
    beast::flat_buffer entrada_;
    http::request<http::string_body> pedido_http_;
    PedidoDeAbertura pedido_;
    // Set while a started read has not been collected by ler(). Only the test's thread touches it.
    std::optional<std::future<std::optional<std::string>>> leitura_;
    // Guards pongs_, which the server's thread fills and the test's thread empties.
    std::mutex trava_;
    std::condition_variable mudou_;
    std::deque<std::string> pongs_;
};

}  // namespace

std::optional<std::string> PedidoDeAbertura::cabecalho(std::string_view nome) const {
    auto igual = [](std::string_view a, std::string_view b) {
        // The casts are needed because tolower() is undefined for negative values, which a plain
        // char can hold.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    };
    // With a repeated header the first one wins. An absent header gives nullopt, while one present
    // without a value gives an empty string.
    for (const auto& [n, v] : cabecalhos)
        if (igual(n, nome)) return v;
    return std::nullopt;
}

struct ServidorWs::Impl {
    explicit Impl(Transporte t) : transporte(t), aceitador(contexto), trabalho(asio::make_work_guard(contexto)) {}

    std::shared_ptr<ConexaoBase> proxima() {
        // One accept is started per call, so a client that connects earlier waits in the listen
        // backlog until the test asks for it.
        auto promessa = std::make_shared<std::promise<std::pair<beast::error_code, tcp::socket>>>();
        auto futuro = promessa->get_future();
        asio::post(contexto, [this, promessa] {
            aceitador.async_accept([promessa](beast::error_code e, tcp::socket s) {
                promessa->set_value({e, std::move(s)});
            });
        });
        auto [ec, socket] = aguardar(futuro, "aceitar um cliente");
        if (ec) throw std::runtime_error("servidor de teste: accept: " + ec.message());
        std::shared_ptr<ConexaoBase> conexao;
        if (tls)
            conexao = std::make_shared<ConexaoImpl<beast::ssl_stream<beast::tcp_stream>>>(
                contexto, beast::tcp_stream(std::move(socket)), *tls);
        else
            conexao = std::make_shared<ConexaoImpl<beast::tcp_stream>>(contexto, std::move(socket));
        // The list's ownership is what keeps the reference returned by aceitar() valid.
        conexoes.push_back(conexao);
        return conexao;
    }

    Transporte transporte;
    // Declared ahead of the acceptor, the work guard and the connections: they are built from it
    // and must be destroyed before it.
    asio::io_context contexto;
    std::optional<ssl::context> tls;
    std::string ca;
    tcp::acceptor aceitador;
    std::uint16_t porta = 0;
    // Keeps run() from returning between steps, when no operation is pending.
    asio::executor_work_guard<asio::io_context::executor_type> trabalho;
    std::vector<std::shared_ptr<ConexaoBase>> conexoes;
    std::thread fio;
};

ServidorWs::ServidorWs(Transporte transporte) : impl_(std::make_unique<Impl>(transporte)) {
    if (transporte == Transporte::tls) {
        const AutoridadeDeTeste autoridade;
        const CertificadoEmitido c = autoridade.emitir({"localhost"}, {"127.0.0.1"});
        impl_->ca = autoridade.certificado_pem();
        impl_->tls.emplace(ssl::context::tls_server);
        impl_->tls->use_certificate_chain(asio::buffer(c.certificado_pem));
        impl_->tls->use_private_key(asio::buffer(c.chave_pem), ssl::context::pem);
    }
    auto& a = impl_->aceitador;
    a.open(tcp::v4());
    a.set_option(tcp::acceptor::reuse_address(true));
    // A small receive buffer, inherited by every accepted socket: a large message from the
    // client then stays in flight for as long as the test does not read it.
    a.set_option(asio::socket_base::receive_buffer_size(64 * 1024));
    a.bind({asio::ip::make_address("127.0.0.1"), 0});
    a.listen();
    // Stored before the thread starts, so porta() does not have to query the acceptor from another
    // thread.
    impl_->porta = a.local_endpoint().port();
    impl_->fio = std::thread([i = impl_.get()] { i->contexto.run(); });
}

ServidorWs::~ServidorWs() {
    // Posted before the work guard is released; otherwise an idle run() could return without
    // closing anything. Closing the sockets makes pending operations finish with an error, after
    // which run() ends and the join succeeds.
    asio::post(impl_->contexto, [i = impl_.get()] {
        beast::error_code ignorado;
        i->aceitador.close(ignorado);
        for (auto& c : i->conexoes) c->encerrar();
    });
    impl_->trabalho.reset();
    impl_->fio.join();
}

std::uint16_t ServidorWs::porta() const { return impl_->porta; }

std::string ServidorWs::endereco(std::string_view alvo) const {
    const std::string porta_texto = std::to_string(porta());
    if (impl_->transporte == Transporte::tls) return "wss://localhost:" + porta_texto + std::string(alvo);
    return "ws://127.0.0.1:" + porta_texto + std::string(alvo);
}

const std::string& ServidorWs::ca_pem() const { return impl_->ca; }

ConexaoWs& ServidorWs::aceitar(std::optional<std::string> subprotocolo) {
    auto conexao = impl_->proxima();
    conexao->abrir(subprotocolo, false);
    return *conexao;
}

PedidoDeAbertura ServidorWs::recusar_com_401() {
    auto conexao = impl_->proxima();
    conexao->abrir(std::nullopt, true);
    return conexao->pedido();
}

}  // namespace miru::teste
