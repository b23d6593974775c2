#pragma once
// Whose challenge it is: the proxy's password goes only to the proxy the views were given.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "plataforma/plataforma.h"

namespace miru::webview {

struct HostEPorta {
    std::string host;  // as every address is read (comum/endereco.h); an IPv6 literal keeps its brackets
    std::uint16_t porta = 0;
    bool operator==(const HostEPorta&) const = default;
};

// The host and port of "scheme://user@host:port/path" or of a bare "host:port". A missing port
// is the scheme's (http 80, https 443, socks 1080; no scheme: 80, as browsers take a bare
// proxy); nullopt without a host, with a port that is not a number from 1 to 65535 (leading
// zeros are the same port), with a scheme that has no default port, or for a text that is not
// a valid address (never the proxy's, so its challenge gets no password).
std::optional<HostEPorta> host_e_porta(std::string_view endereco);

// A challenge from `endereco` counts as the proxy's when it names exactly the host and port of
// `proxy` (as --proxy-server= was given): the same host on another port is a site.
bool desafio_do_proxy(std::string_view endereco, std::string_view proxy);

// One account view's answers to authentication challenges (UI thread):
// - a site's challenge (the page's, a frame's) is cancelled: no password dialog over the client;
// - the proxy's, without configured credentials, is left to the engine (its own dialog: a proxy
//   set in the system asks the seller there);
// - the proxy's, with credentials, gets them once; a retry means they were refused, and is
//   cancelled, logged once and told (ao_recusar), and every later proxy challenge of the view is
//   cancelled until the seller reloads the page (recomecar) — so a wrong password costs the
//   seller's directory account one attempt, not one per request. Where the engine does not say
//   what a retry is, any challenge after an answer counts as one (WebView2 keeps an accepted
//   password for the session and asks again only when it was refused).
class AutenticacaoDaConta {
public:
    AutenticacaoDaConta(std::string conta, std::optional<plataforma::CredenciaisBasicas> credenciais,
                        std::function<void()> ao_recusar);

    plataforma::RespostaDeAutenticacao responder(const plataforma::PedidoDeAutenticacao& pedido);
    void recomecar();
    bool recusada() const { return recusada_; }

private:
    std::string conta_;
    std::optional<plataforma::CredenciaisBasicas> credenciais_;
    std::function<void()> ao_recusar_;
    bool respondeu_ = false;
    bool recusada_ = false;
};

}  // namespace miru::webview
