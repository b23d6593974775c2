// Basic-authentication challenges. WebView2 does not say whether a challenge is the proxy's; it
// reports a proxy's challenge with the proxy server's address as the event's address, so the view
// compares that address with the proxy of its own browser arguments.
#include <algorithm>
#include <cctype>

#include "comum/log.h"
#include "plataforma/win32/webview2_views.h"

namespace miru::plataforma::win32 {

namespace {

// The host is in lower case and keeps the brackets of an IPv6 address; an empty porta means that
// the address named none.
struct HostEPorta {
    std::string host;
    std::string porta;
};

// The authority of "scheme://user@host:port/path", or of a bare "host:port".
std::optional<HostEPorta> host_e_porta(std::string_view endereco) {
    if (const auto esquema = endereco.find("://"); esquema != std::string_view::npos)
        endereco.remove_prefix(esquema + 3);
    // The path is cut off before the search for '@', so an '@' in a path or query is not mistaken
    // for the end of the user part.
    endereco = endereco.substr(0, endereco.find_first_of("/?#\\"));
    if (const auto arroba = endereco.rfind('@'); arroba != std::string_view::npos)
        endereco.remove_prefix(arroba + 1);
    HostEPorta r;
    // The colons inside an IPv6 address are not port separators, so the port is looked for only
    // after the closing bracket: "[::1]:3128" gives "[::1]" and "3128".
    if (endereco.starts_with('[')) {
        const auto fecha = endereco.find(']');
        if (fecha == std::string_view::npos) return std::nullopt;
        r.host = std::string(endereco.substr(0, fecha + 1));
        const auto resto = endereco.substr(fecha + 1);
        if (resto.starts_with(':')) r.porta = std::string(resto.substr(1));
    } else {
        const auto dp = endereco.find(':');
        r.host = std::string(endereco.substr(0, dp));
        if (dp != std::string_view::npos) r.porta = std::string(endereco.substr(dp + 1));
    }
    if (r.host.empty()) return std::nullopt;
    // Host names are compared without regard to case.
    std::ranges::transform(r.host, r.host.begin(), [](unsigned char c) { return std::tolower(c); });
    return r;
}

}  // namespace

std::optional<std::string> servidor_proxy(const std::optional<std::string>& argumentos) {
    if (!argumentos) return std::nullopt;
    const std::string chave = "--proxy-server=";
    const auto pos = argumentos->find(chave);
    if (pos == std::string::npos) return std::nullopt;
    std::string valor = argumentos->substr(pos + chave.size());
    valor = valor.substr(0, valor.find(' '));
    if (valor.empty()) return std::nullopt;
    return valor;
}

bool desafio_do_proxy(std::string_view endereco, std::string_view proxy) {
    const auto a = host_e_porta(endereco);
    const auto b = host_e_porta(proxy);
    if (!a || !b || a->host != b->host) return false;
    return a->porta.empty() || b->porta.empty() || a->porta == b->porta;
}

// Before the webview exists only the handler is stored, and ligar_autenticacao() has to run once
// it does. A later handler replaces the earlier one without a new subscription, because the event
// reads ao_autenticar_ each time it fires.
Resultado<void> WebviewWebView2::ao_pedir_autenticacao(
    std::function<std::optional<CredenciaisBasicas>(const PedidoDeAutenticacao&)> t) {
    if (fechada_) return erro("webview fechada");
    ao_autenticar_ = std::move(t);
    if (webview_ && !autenticacao_pedida_) ligar_autenticacao();
    return sucesso();
}

void WebviewWebView2::ligar_autenticacao() {
    if (!ao_autenticar_ || autenticacao_pedida_) return;
    // Set before the attempt, so a failed subscription is logged but not repeated while the flag
    // stands.
    autenticacao_pedida_ = true;
    ComPtr<ICoreWebView2_10> webview10;
    // The event belongs to ICoreWebView2_10; a runtime without that interface fails here and ends
    // in the log line below.
    HRESULT hr = webview_.As(&webview10);
    if (SUCCEEDED(hr)) {
        // The webview keeps the handler alive, so a strong pointer to the view would form a cycle
        // and neither would be released.
        std::weak_ptr<WebviewWebView2> fraca = weak_from_this();
        // Read once and captured, because the browser arguments are fixed when the environment is
        // created.
        const auto proxy = servidor_proxy(opcoes_.argumentos_do_navegador);
        EventRegistrationToken token{};
        hr = webview10->add_BasicAuthenticationRequested(
            manipulador<ICoreWebView2BasicAuthenticationRequestedEventHandler>(
                [fraca, proxy](ICoreWebView2*, ICoreWebView2BasicAuthenticationRequestedEventArgs* args) -> HRESULT {
                    auto view = fraca.lock();
                    if (!view || !view->ao_autenticar_ || args == nullptr) return S_OK;
                    LPWSTR uri = nullptr;
                    PedidoDeAutenticacao pedido;
                    if (SUCCEEDED(args->get_Uri(&uri))) pedido.endereco = tomar_texto(uri);
                    // Without a proxy in the arguments no challenge is reported as the proxy's.
                    pedido.do_proxy = proxy && desafio_do_proxy(pedido.endereco, *proxy);
                    const auto credenciais = view->ao_autenticar_(pedido);
                    // No answer: WebView2's own handling goes on (its sign-in prompt).
                    if (!credenciais) return S_OK;
                    ComPtr<ICoreWebView2BasicAuthenticationResponse> resposta;
                    if (FAILED(args->get_Response(&resposta)) || !resposta) return S_OK;
                    resposta->put_UserName(largo(credenciais->usuario).c_str());
                    resposta->put_Password(largo(credenciais->senha).c_str());
                    return S_OK;
                })
                .Get(),
            &token);
    }
    if (FAILED(hr))
        registrar("[miru] falha ao tratar BasicAuthenticationRequested: " + texto_do_hresult(hr));
}

}  // namespace miru::plataforma::win32
