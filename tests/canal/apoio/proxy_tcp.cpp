/*
 * Each accepted client is paired with a second socket to the target port, and two independent
 * loops copy bytes, one per direction. The sockets and the freeze flag are used on the one thread
 * that runs the io_context; freezing and teardown are posted there, so no lock is needed. The
 * first accept is started before that thread, since run() returns when it finds no work.
 */
#include "apoio/proxy_tcp.h"

#include <array>
#include <future>
#include <thread>
#include <vector>

#include "comum/asio.h"

namespace miru::teste {

namespace {

using tcp = asio::ip::tcp;

struct Par : std::enable_shared_from_this<Par> {
    explicit Par(tcp::socket cliente) : a(std::move(cliente)), b(a.get_executor()) {}
    tcp::socket a;
    tcp::socket b;
    bool congelado = false;

    // The next read starts after the write has completed, so bytes keep their order and one buffer
    // per direction is enough.
    void bombear(tcp::socket& de, tcp::socket& para, std::shared_ptr<std::array<char, 4096>> buf) {
        if (congelado) return;
        de.async_read_some(asio::buffer(*buf), [self = shared_from_this(), &de, &para, buf](
                                                   boost::system::error_code ec, std::size_t n) {
            if (ec || self->congelado) return;
            asio::async_write(para, asio::buffer(*buf, n),
                              [self, &de, &para, buf](boost::system::error_code e, std::size_t) {
                                  if (!e) self->bombear(de, para, buf);
                              });
        });
    }
    void comecar() {
        bombear(a, b, std::make_shared<std::array<char, 4096>>());
        bombear(b, a, std::make_shared<std::array<char, 4096>>());
    }
    void congelar() {
        // Set before the cancels: a read that had already completed still gets its handler called
        // without an error, and must find the flag to drop its bytes.
        congelado = true;
        boost::system::error_code ignorado;
        a.cancel(ignorado);
        b.cancel(ignorado);
    }
};

}  // namespace

struct ProxyTcp::Impl {
    asio::io_context contexto;
    tcp::acceptor aceitador{contexto};
    tcp::endpoint destino;
    std::vector<std::shared_ptr<Par>> pares;
    std::thread fio;

    void aceitar() {
        aceitador.async_accept([this](boost::system::error_code ec, tcp::socket s) {
            if (ec) return;
            auto par = std::make_shared<Par>(std::move(s));
            pares.push_back(par);
            par->b.async_connect(destino, [par](boost::system::error_code e) {
                if (!e) par->comecar();
            });
            aceitar();
        });
    }
};

ProxyTcp::ProxyTcp(std::uint16_t porta_de_destino) : impl_(std::make_unique<Impl>()) {
    const auto local = asio::ip::make_address("127.0.0.1");
    impl_->destino = {local, porta_de_destino};
    auto& a = impl_->aceitador;
    a.open(tcp::v4());
    a.set_option(tcp::acceptor::reuse_address(true));
    // Small buffers on the client's side: once frozen, its window closes after a few KiB.
    a.set_option(asio::socket_base::receive_buffer_size(4096));
    // Port 0 makes the system pick a free port, which porta() reads back.
    a.bind({local, 0});
    a.listen();
    impl_->aceitar();
    impl_->fio = std::thread([i = impl_.get()] { i->contexto.run(); });
}

ProxyTcp::~ProxyTcp() {
    asio::post(impl_->contexto, [i = impl_.get()] {
        boost::system::error_code ignorado;
        i->aceitador.close(ignorado);
        for (auto& p : i->pares) {
            p->congelar();
            p->a.close(ignorado);
            p->b.close(ignorado);
        }
    });
    impl_->fio.join();
}

std::uint16_t ProxyTcp::porta() const { return impl_->aceitador.local_endpoint().port(); }

void ProxyTcp::congelar() {
    // Waiting keeps the captured reference valid and means nothing on these connections is
    // forwarded after congelar() returns.
    std::promise<void> feito;
    asio::post(impl_->contexto, [this, &feito] {
        for (auto& p : impl_->pares) p->congelar();
        feito.set_value();
    });
    feito.get_future().wait();
}

}  // namespace miru::teste
