#pragma once
// Whose challenge it is: the proxy's password goes only to the proxy the views were given.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace miru::webview {

struct HostEPorta {
    std::string host;  // lower case; an IPv6 literal keeps its brackets
    std::uint16_t porta = 0;
    bool operator==(const HostEPorta&) const = default;
};

// The host and port of "scheme://user@host:port/path" or of a bare "host:port". A missing port
// is the scheme's (http 80, https 443, socks 1080; no scheme: 80, as browsers take a bare
// proxy); nullopt without a host, with a port that is not a number up to 65535, or with a scheme
// that has no default port.
std::optional<HostEPorta> host_e_porta(std::string_view endereco);

// A challenge from `endereco` counts as the proxy's when it names exactly the host and port of
// `proxy` (as --proxy-server= was given): the same host on another port is a site.
bool desafio_do_proxy(std::string_view endereco, std::string_view proxy);

}  // namespace miru::webview
