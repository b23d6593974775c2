// Basic-authentication challenges. WebView2 does not say whether a challenge is the proxy's; it
// reports a proxy's challenge with the proxy server's address as the event's address, so the view
// compares that address with the proxy of its own browser arguments.
#include "comum/log.h"
#include "plataforma/win32/webview2_views.h"
#include "webview/proxy.h"

namespace miru::plataforma::win32 {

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

Resultado<void> WebviewWebView2::ao_pedir_autenticacao(
    std::function<std::optional<CredenciaisBasicas>(const PedidoDeAutenticacao&)> t) {
    if (fechada_) return erro("webview fechada");
    ao_autenticar_ = std::move(t);
    if (webview_ && !autenticacao_pedida_) ligar_autenticacao();
    return sucesso();
}

void WebviewWebView2::ligar_autenticacao() {
    if (!ao_autenticar_ || autenticacao_pedida_) return;
    autenticacao_pedida_ = true;
    ComPtr<ICoreWebView2_10> webview10;
    HRESULT hr = webview_.As(&webview10);
    if (SUCCEEDED(hr)) {
        std::weak_ptr<WebviewWebView2> fraca = weak_from_this();
        const auto proxy = servidor_proxy(opcoes_.argumentos_do_navegador);
        EventRegistrationToken token{};
        hr = webview10->add_BasicAuthenticationRequested(
            manipulador<ICoreWebView2BasicAuthenticationRequestedEventHandler>(
                [fraca, proxy](ICoreWebView2*, ICoreWebView2BasicAuthenticationRequestedEventArgs* args) -> HRESULT {
                    if (args == nullptr) return S_OK;
                    auto view = fraca.lock();
                    if (!view || !view->ao_autenticar_) {
                        args->put_Cancel(TRUE);
                        return S_OK;
                    }
                    LPWSTR uri = nullptr;
                    PedidoDeAutenticacao pedido;
                    if (SUCCEEDED(args->get_Uri(&uri))) pedido.endereco = tomar_texto(uri);
                    pedido.do_proxy = proxy && webview::desafio_do_proxy(pedido.endereco, *proxy);
                    const auto credenciais = view->ao_autenticar_(pedido);
                    // No answer: cancelled, never WebView2's own sign-in prompt over the client.
                    if (!credenciais) {
                        args->put_Cancel(TRUE);
                        return S_OK;
                    }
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
