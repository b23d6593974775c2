#include "canal/soquete.h"

#include <algorithm>
#include <chrono>

namespace miru::canal {

void vigiar(asio::ip::tcp::socket& soquete, const PrazosDoCanal& prazos) {
    boost::system::error_code ignorado;
    soquete.set_option(asio::socket_base::keep_alive(true), ignorado);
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
