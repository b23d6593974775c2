#include "comum/endereco_ip.h"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/address_v6.hpp>

namespace miru {

std::optional<std::array<unsigned char, 4>> ipv4_literal(const std::string& texto) {
    boost::system::error_code ec;
    const auto endereco = boost::asio::ip::make_address_v4(texto, ec);
    if (ec) return std::nullopt;
    return endereco.to_bytes();
}

std::optional<std::array<unsigned char, 16>> ipv6_literal(const std::string& texto) {
    // Asio would take a zone ("fe80::1%eth0"); an address in a URL or a certificate has none.
    if (texto.find('%') != std::string::npos) return std::nullopt;
    boost::system::error_code ec;
    const auto endereco = boost::asio::ip::make_address_v6(texto, ec);
    if (ec) return std::nullopt;
    return endereco.to_bytes();
}

}  // namespace miru
