// Basic-authentication challenges. WebView2 does not say whether a challenge is the proxy's; it
// reports a proxy's challenge with the proxy server's address as the event's address, so the view
// compares that address with the proxy of its own browser arguments, or, without one, with the
// proxy set in Windows itself (the user's Internet settings). Nor does it say whether a challenge
// is a retry: the core counts its own answers.
#include <windows.h>

#include "comum/log.h"
#include "plataforma/win32/webview2_views.h"
#include "webview/proxy.h"

namespace miru::plataforma::win32 {

// The value runs to the next space or the end of the text: "--proxy-server=host:8080 --outro"
// gives "host:8080". No arguments, no such switch or an empty value gives nullopt, and the
// challenge is then compared with the proxy set in Windows.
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

// "host:port", or "http=host:port;https=host:port;…", as the Internet settings keep it.
bool desafio_do_proxy_do_sistema(const std::string& endereco) {
    constexpr const wchar_t* kChave = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    DWORD ligado = 0, tamanho = sizeof ligado;
    if (RegGetValueW(HKEY_CURRENT_USER, kChave, L"ProxyEnable", RRF_RT_REG_DWORD, nullptr, &ligado, &tamanho) !=
            ERROR_SUCCESS ||
        ligado == 0)
        return false;
    tamanho = 0;
    // The first call has no buffer and only asks for the size, in bytes; the second one reads the
    // text.
    if (RegGetValueW(HKEY_CURRENT_USER, kChave, L"ProxyServer", RRF_RT_REG_SZ, nullptr, nullptr, &tamanho) !=
            ERROR_SUCCESS ||
        tamanho < sizeof(wchar_t))
        return false;
    std::wstring valor(tamanho / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, kChave, L"ProxyServer", RRF_RT_REG_SZ, nullptr, valor.data(), &tamanho) !=
        ERROR_SUCCESS)
        return false;
    // The size counts the terminating null: "a:80" needs 10 bytes, so 5 characters, cut here to 4.
    // Left in, the null would become part of the last server and spoil the comparison.
    valor.resize(wcsnlen(valor.c_str(), valor.size()));
    const std::string servidores = estreito(valor);
    std::size_t inicio = 0;
    // With "http=a:80;https=b:81" the first pass takes 0 to 9 and tries "a:80", the second takes
    // 10 to 20 and tries "b:81"; `inicio` then becomes 21, past the size of 20, and the loop ends.
    while (inicio <= servidores.size()) {
        const auto fim = std::min(servidores.find(';', inicio), servidores.size());
        std::string item = servidores.substr(inicio, fim - inicio);
        if (const auto igual = item.find('='); igual != std::string::npos && item.find("://") == std::string::npos)
            item = item.substr(igual + 1);
        if (!item.empty() && webview::desafio_do_proxy(endereco, item)) return true;
        inicio = fim + 1;
    }
    return false;
}

// May be called before the engine's webview exists: the handler is then only stored. Calling it
// again replaces the handler without a second subscription, since the event reads ao_autenticar_
// at each challenge.
Resultado<void> WebviewWebView2::ao_pedir_autenticacao(
    std::function<RespostaDeAutenticacao(const PedidoDeAutenticacao&)> t) {
    if (fechada_) return erro("webview fechada");
    ao_autenticar_ = std::move(t);
    if (webview_ && !autenticacao_pedida_) ligar_autenticacao();
    return sucesso();
}

void WebviewWebView2::ligar_autenticacao() {
    if (!ao_autenticar_ || autenticacao_pedida_) return;
    // Set before the attempt, so a failed subscription is logged once and not tried again.
    autenticacao_pedida_ = true;
    ComPtr<ICoreWebView2_10> webview10;
    // The event belongs to ICoreWebView2_10; a runtime without that interface fails here, and its
    // challenges stay with the engine.
    HRESULT hr = webview_.As(&webview10);
    if (SUCCEEDED(hr)) {
        // The webview holds the handler, so a strong pointer captured in it could keep the view
        // alive through its own subscription.
        std::weak_ptr<WebviewWebView2> fraca = weak_from_this();
        const auto proxy = servidor_proxy(opcoes_.argumentos_do_navegador);
        EventRegistrationToken token{};
        hr = webview10->add_BasicAuthenticationRequested(
            manipulador<ICoreWebView2BasicAuthenticationRequestedEventHandler>(
                [fraca, proxy](ICoreWebView2*, ICoreWebView2BasicAuthenticationRequestedEventArgs* args) -> HRESULT {
                    if (args == nullptr) return S_OK;
                    auto view = fraca.lock();
                    // With the view gone or its handler emptied nobody can answer, so the
                    // challenge is cancelled instead of opening the engine's prompt.
                    if (!view || !view->ao_autenticar_) {
                        args->put_Cancel(TRUE);
                        return S_OK;
                    }
                    LPWSTR uri = nullptr;
                    PedidoDeAutenticacao pedido;
                    if (SUCCEEDED(args->get_Uri(&uri))) pedido.endereco = tomar_texto(uri);
                    pedido.do_proxy = proxy ? webview::desafio_do_proxy(pedido.endereco, *proxy)
                                            : desafio_do_proxy_do_sistema(pedido.endereco);
                    // No deferral is taken, so the answer must be complete when this call returns;
                    // a handler that waits holds up the UI thread.
                    const auto resposta = view->ao_autenticar_(pedido);
                    // Left alone, WebView2 shows its own sign-in prompt.
                    if (resposta.tipo == RespostaDeAutenticacao::Tipo::do_motor) return S_OK;
                    if (resposta.tipo == RespostaDeAutenticacao::Tipo::cancelar) {
                        args->put_Cancel(TRUE);
                        return S_OK;
                    }
                    ComPtr<ICoreWebView2BasicAuthenticationResponse> r;
                    if (FAILED(args->get_Response(&r)) || !r) return S_OK;
                    r->put_UserName(largo(resposta.credenciais.usuario).c_str());
                    r->put_Password(largo(resposta.credenciais.senha).c_str());
                    return S_OK;
                })
                .Get(),
            &token);
    }
    if (FAILED(hr))
        registrar("[miru] falha ao tratar BasicAuthenticationRequested: " + texto_do_hresult(hr));
}

}  // namespace miru::plataforma::win32
