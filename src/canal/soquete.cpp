#include "canal/soquete.h"

#include <algorithm>
#include <chrono>

// Windows has these since Windows 10 1709 (TCP_KEEPALIVE is its idle time; TCP_MAXRT the
// seconds a retransmission may wait); Debian's mingw-w64 headers do not name them yet.
#if defined(_WIN32) && !defined(TCP_KEEPIDLE)
#define TCP_KEEPIDLE 3
#define TCP_KEEPCNT 16
#define TCP_KEEPINTVL 17
#endif
#if defined(_WIN32) && !defined(TCP_MAXRT)
#define TCP_MAXRT 5
#endif

namespace miru::canal {

void vigiar(asio::ip::tcp::socket& soquete, const PrazosDoCanal& prazos) {
    boost::system::error_code ignorado;
    soquete.set_option(asio::socket_base::keep_alive(true), ignorado);
    // Each event is its own small frame and a ping follows them: Nagle would hold a frame back
    // until the last one's ACK came (the backend's delayed ACK: milliseconds per event).
    soquete.set_option(asio::ip::tcp::no_delay(true), ignorado);
    using std::chrono::duration_cast;
    [[maybe_unused]] const int ocioso = static_cast<int>(prazos.ocioso.count());
    [[maybe_unused]] const int intervalo = static_cast<int>(prazos.entre_sondas.count());
    [[maybe_unused]] const auto limite = prazos.sem_confirmacao;
#if defined(TCP_KEEPIDLE)
    soquete.set_option(asio::detail::socket_option::integer<IPPROTO_TCP, TCP_KEEPIDLE>(ocioso), ignorado);
#endif
#if defined(TCP_KEEPINTVL)
    soquete.set_option(asio::detail::socket_option::integer<IPPROTO_TCP, TCP_KEEPINTVL>(intervalo), ignorado);
#endif
#if defined(TCP_KEEPCNT)
    // Enough probes to fill the time limit; the limit ends the connection first where it exists.
    const auto sondas = (duration_cast<std::chrono::seconds>(limite).count() - ocioso) / std::max(intervalo, 1) + 1;
    soquete.set_option(asio::detail::socket_option::integer<IPPROTO_TCP, TCP_KEEPCNT>(
                           static_cast<int>(std::clamp<long long>(sondas, 1, 127))),
                       ignorado);
#endif
#if defined(TCP_USER_TIMEOUT)
    soquete.set_option(asio::detail::socket_option::integer<IPPROTO_TCP, TCP_USER_TIMEOUT>(
                           static_cast<int>(limite.count())),
                       ignorado);
#elif defined(TCP_MAXRT)
    soquete.set_option(asio::detail::socket_option::integer<IPPROTO_TCP, TCP_MAXRT>(
                           static_cast<int>(duration_cast<std::chrono::seconds>(limite).count())),
                       ignorado);
#endif
}

}  // namespace miru::canal
