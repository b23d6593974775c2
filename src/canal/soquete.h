#pragma once
// The channel's TCP transport: the options that notice a dead path, and the error that ended it.
#include <cstddef>
#include <optional>
#include <utility>

#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/websocket/teardown.hpp>

#include "canal/canal.h"
#include "comum/asio.h"

namespace miru::canal {

// Keep-alive and a time limit for unacknowledged data. Options a system does not have are left
// out; failures only cost the early notice.
void vigiar(asio::ip::tcp::socket& soquete, const PrazosDoCanal& prazos);

// The transport under the WebSocket (and TLS) layers, passing everything through and keeping the
// first error the system gave. A connection the system gave up (a time limit ran out, a reset)
// reports its error once, to whichever of reading or writing asks first; the WebSocket layer
// then tells the other side only that the stream failed, or reading sees a plain end of stream.
// What ended the connection is read here instead.
template <class Proxima>
class TransporteAnotado {
public:
    using executor_type = typename Proxima::executor_type;
    using next_layer_type = Proxima;
    // What TLS (Asio's stream) asks of the layer under it.
    using lowest_layer_type = typename Proxima::socket_type;

    template <class... Argumentos>
    explicit TransporteAnotado(Argumentos&&... argumentos) : proxima_(std::forward<Argumentos>(argumentos)...) {}

    executor_type get_executor() noexcept { return proxima_.get_executor(); }
    Proxima& next_layer() noexcept { return proxima_; }
    const Proxima& next_layer() const noexcept { return proxima_; }
    lowest_layer_type& lowest_layer() noexcept { return proxima_.socket(); }
    const lowest_layer_type& lowest_layer() const noexcept { return proxima_.socket(); }

    // The first failure of a read or write, ends of stream and cancellations aside.
    const std::optional<boost::system::error_code>& primeiro_erro() const { return primeiro_erro_; }

    template <class Buffers, class Token>
    auto async_read_some(const Buffers& buffers, Token&& token) {
        return iniciar<Buffers>(std::forward<Token>(token), buffers, [](Proxima& p, const Buffers& b, auto&& h) {
            p.async_read_some(b, std::move(h));
        });
    }

    template <class Buffers, class Token>
    auto async_write_some(const Buffers& buffers, Token&& token) {
        return iniciar<Buffers>(std::forward<Token>(token), buffers, [](Proxima& p, const Buffers& b, auto&& h) {
            p.async_write_some(b, std::move(h));
        });
    }

private:
    void anotar(const boost::system::error_code& ec) {
        if (!ec || primeiro_erro_ || ec == asio::error::eof || ec == asio::error::operation_aborted) return;
        primeiro_erro_ = ec;
    }

    template <class Buffers, class Token, class Operacao>
    auto iniciar(Token&& token, const Buffers& buffers, Operacao operacao) {
        return asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this, operacao](auto handler, const Buffers& b) {
                auto executor = asio::get_associated_executor(handler, get_executor());
                operacao(proxima_, b,
                         asio::bind_executor(executor, [this, h = std::move(handler)](
                                                           boost::system::error_code ec, std::size_t n) mutable {
                             anotar(ec);
                             std::move(h)(ec, n);
                         }));
            },
            token, buffers);
    }

    Proxima proxima_;
    std::optional<boost::system::error_code> primeiro_erro_;
};

// The WebSocket closing handshake ends the layer below, as it would without this one.
template <class Proxima>
void teardown(boost::beast::role_type papel, TransporteAnotado<Proxima>& transporte, boost::system::error_code& ec) {
    using boost::beast::websocket::teardown;
    teardown(papel, transporte.next_layer(), ec);
}

template <class Proxima, class Handler>
void async_teardown(boost::beast::role_type papel, TransporteAnotado<Proxima>& transporte, Handler&& handler) {
    using boost::beast::websocket::async_teardown;
    async_teardown(papel, transporte.next_layer(), std::forward<Handler>(handler));
}

// Ends the connection now, under whatever layers it carries: every operation pending on it
// completes as aborted. The cancel comes first because closing alone does not always end a send
// that waits on a full buffer under Wine, and the connection would then never end (Windows and
// Linux abort it on close anyway).
template <class Camada>
void encerrar_transporte(Camada& camada) {
    auto& transporte = boost::beast::get_lowest_layer(camada);
    boost::system::error_code ignorado;
    transporte.socket().cancel(ignorado);
    transporte.close();
}

// The annotated transport somewhere under a stack of layers.
template <class Camada>
auto& transporte_anotado(Camada& camada) {
    if constexpr (requires { camada.primeiro_erro(); }) return camada;
    else return transporte_anotado(camada.next_layer());
}

}  // namespace miru::canal
