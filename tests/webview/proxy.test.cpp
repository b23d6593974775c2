// The proxy's password goes to the proxy alone: the same host on another port, or a look-alike
// host, is a site.
#include "webview/proxy.h"

#include <gtest/gtest.h>

namespace miru::webview {
namespace {

TEST(Proxy, HostEPortaComAPortaDoEsquema) {
    const std::pair<const char*, std::optional<HostEPorta>> casos[] = {
        {"proxy.local:3128", HostEPorta{"proxy.local", 3128}},
        {"proxy.local", HostEPorta{"proxy.local", 80}},
        {"http://proxy.local", HostEPorta{"proxy.local", 80}},
        {"HTTPS://Proxy.Local/caminho?x", HostEPorta{"proxy.local", 443}},
        {"socks5://p", HostEPorta{"p", 1080}},
        {"http://ana:segredo@p:8080/", HostEPorta{"p", 8080}},
        {"http://[::1]:3128/", HostEPorta{"[::1]", 3128}},
        {"[::1]", HostEPorta{"[::1]", 80}},
        {"http://p:/", HostEPorta{"p", 80}},
        {"", std::nullopt},
        {"http://:3128", std::nullopt},
        {"ftp://p", std::nullopt},
        {"p:0", std::nullopt},
        {"p:65536", std::nullopt},
        {"p:31x", std::nullopt},
        {"[::1", std::nullopt},
        {"[::1]x", std::nullopt},
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(host_e_porta(texto), esperado) << texto;
}

TEST(Proxy, SoODesafioDoProprioProxy) {
    struct Caso {
        const char* desafio;
        const char* proxy;
        bool do_proxy;
    };
    const Caso casos[] = {
        {"http://proxy.local:3128/", "proxy.local:3128", true},
        {"proxy.local:3128", "http://proxy.local:3128", true},
        {"http://PROXY.local:3128", "proxy.local:3128", true},
        {"http://proxy.local/", "proxy.local", true},
        {"https://proxy.local:443/", "https://proxy.local", true},
        // The proxy's host name serving a site of its own.
        {"https://proxy.local/", "proxy.local:3128", false},
        {"https://proxy.local/", "proxy.local", false},
        {"http://proxy.local:8080/", "proxy.local:3128", false},
        {"https://proxy.local.golpe.exemplo:3128/", "proxy.local:3128", false},
        {"https://proxy.local@golpe.exemplo:3128/", "proxy.local:3128", false},
        {"http://[::1]:3129/", "[::1]:3128", false},
        {"http://[::1]:3128/", "[::1]:3128", true},
        {"", "p:1", false},
        {"p:1", "", false},
    };
    for (const auto& c : casos) EXPECT_EQ(desafio_do_proxy(c.desafio, c.proxy), c.do_proxy) << c.desafio << " / " << c.proxy;
}

}  // namespace
}  // namespace miru::webview
