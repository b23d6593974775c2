// The app's own pages: miru://app/… requests of the app views answered by the host's page server
// (the embedded files, and the backend forwarder for /v1/) through WebResourceRequested.
#include <shlwapi.h>

#include "comum/log.h"
#include "plataforma/win32/webview2_views.h"
#include "webview/origem.h"

namespace miru::plataforma::win32 {

namespace {

// Reads to the end of the stream. A failure midway is not reported: the bytes read so far are
// returned, and a null stream gives an empty body.
std::string ler_fluxo(IStream* fluxo) {
    std::string corpo;
    if (fluxo == nullptr) return corpo;
    char bloco[16384];
    for (;;) {
        ULONG lidos = 0;
        const HRESULT hr = fluxo->Read(bloco, sizeof bloco, &lidos);
        if (FAILED(hr) || lidos == 0) break;
        corpo.append(bloco, lidos);
        // S_FALSE marks a short read at the end of the stream, so its bytes are appended before
        // the loop stops.
        if (hr == S_FALSE) break;
    }
    return corpo;
}

// 404 has to be tested before the general 4xx range. Whatever no range catches, 1xx included, is
// called a server error.
const char* frase_do_status(int status) {
    if (status >= 200 && status < 300) return "OK";
    if (status == 404) return "Not Found";
    if (status >= 300 && status < 400) return "Redirect";
    if (status >= 400 && status < 500) return "Client Error";
    return "Server Error";
}

// Falls back instead of failing: an unreadable method becomes GET, an unreadable address "/", and
// unreadable headers or content stay empty. The origin is left for the caller to fill in.
PedidoDePagina pedido_de(ICoreWebView2WebResourceRequest* requisicao) {
    PedidoDePagina p;
    LPWSTR texto = nullptr;
    p.metodo = SUCCEEDED(requisicao->get_Method(&texto)) ? tomar_texto(texto) : "GET";
    if (p.metodo.empty()) p.metodo = "GET";
    const std::string uri = SUCCEEDED(requisicao->get_Uri(&texto)) ? tomar_texto(texto) : "";
    const std::string prefixo = Plataforma::kOrigemDoApp;
    p.caminho = uri.starts_with(prefixo) ? uri.substr(prefixo.size()) : "/";
    if (p.caminho.empty()) p.caminho = "/";
    ComPtr<ICoreWebView2HttpRequestHeaders> cabecalhos;
    ComPtr<ICoreWebView2HttpHeadersCollectionIterator> it;
    if (SUCCEEDED(requisicao->get_Headers(&cabecalhos)) && cabecalhos && SUCCEEDED(cabecalhos->GetIterator(&it)) && it) {
        BOOL tem = FALSE;
        while (SUCCEEDED(it->get_HasCurrentHeader(&tem)) && tem) {
            LPWSTR nome = nullptr;
            LPWSTR valor = nullptr;
            if (SUCCEEDED(it->GetCurrentHeader(&nome, &valor)))
                p.cabecalhos.emplace_back(tomar_texto(nome), tomar_texto(valor));
            BOOL proximo = FALSE;
            if (FAILED(it->MoveNext(&proximo)) || !proximo) break;
        }
    }
    ComPtr<IStream> conteudo;
    if (SUCCEEDED(requisicao->get_Content(&conteudo))) p.corpo = ler_fluxo(conteudo.Get());
    return p;
}

}  // namespace

// Needs webview_ to exist already. The filter comes first, because WebResourceRequested is raised
// only for addresses that match one.
void WebviewWebView2::ligar_esquema() {
    const std::wstring filtro = largo(std::string(Plataforma::kOrigemDoApp) + "/*");
    HRESULT hr = webview_->AddWebResourceRequestedFilter(filtro.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    std::weak_ptr<WebviewWebView2> fraca = weak_from_this();
    EventRegistrationToken token{};
    if (SUCCEEDED(hr))
        hr = webview_->add_WebResourceRequested(
            manipulador<ICoreWebView2WebResourceRequestedEventHandler>(
                [fraca](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
                    // The handler holds the view weakly, so an event that arrives after the view
                    // is gone does nothing.
                    auto view = fraca.lock();
                    if (view && args) view->dona_.atender_pedido_de_pagina(*view, args);
                    return S_OK;
                })
                .Get(),
            &token);
    if (FAILED(hr)) registrar("[miru] falha ao servir as paginas do app em " + opcoes_.rotulo + ": " + texto_do_hresult(hr));
}

void ViewsWebView2::atender_pedido_de_pagina(WebviewWebView2& view, ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> requisicao;
    if (FAILED(args->get_Request(&requisicao)) || !requisicao) return;
    const std::string uri = [&] {
        LPWSTR t = nullptr;
        return SUCCEEDED(requisicao->get_Uri(&t)) ? tomar_texto(t) : std::string();
    }();
    // Only miru://app itself: another authority of the scheme is nobody's.
    const std::string prefixo = Plataforma::kOrigemDoApp;
    if (!servidor_ || !uri.starts_with(prefixo) || (uri.size() > prefixo.size() && uri[prefixo.size()] != '/')) {
        responder(view, args, RespostaDePagina{404, "text/plain; charset=utf-8", {}, "nao encontrado"});
        return;
    }
    PedidoDePagina pedido = pedido_de(requisicao.Get());
    // The forwarder answers only the app's own documents.
    pedido.origem = webview::origem_de(view.endereco_atual()).value_or("");
    ComPtr<ICoreWebView2Deferral> adiamento;
    if (FAILED(args->GetDeferral(&adiamento)) || !adiamento) return;
    // The answer may come later and from another thread (the backend forwarder's): the event's
    // objects stay here, on the UI thread, and only the request's number goes out and back.
    const std::uint64_t id = proximo_pedido_++;
    pedidos_pendentes_[id] = {view.weak_from_this(), ComPtr<ICoreWebView2WebResourceRequestedEventArgs>(args), adiamento};
    servidor_(pedido, [this, &plataforma = plataforma_, viva = viva_, id](Resultado<RespostaDePagina> r) {
        // A loop that takes no more work is ending: the views release what they kept.
        (void)plataforma.no_fio_da_ui([this, viva, id, r = std::move(r)] {
            if (*viva) concluir_pedido(id, r);
        });
    });
}

void ViewsWebView2::concluir_pedido(std::uint64_t id, const Resultado<RespostaDePagina>& resposta) {
    auto it = pedidos_pendentes_.find(id);
    if (it == pedidos_pendentes_.end()) return;
    auto pendente = std::move(it->second);
    pedidos_pendentes_.erase(it);
    auto view = pendente.view.lock();
    if (view && resposta) responder(*view, pendente.args.Get(), *resposta);
    // Without a response the request fails as an unreachable address does.
    pendente.adiamento->Complete();
}

void ViewsWebView2::responder(WebviewWebView2& view, ICoreWebView2WebResourceRequestedEventArgs* args,
                              const RespostaDePagina& r) {
    // Responses are made by the view's environment; without one the request is left unanswered.
    if (!view.ambiente_) return;
    std::string cabecalhos;
    if (!r.tipo.empty()) cabecalhos += "Content-Type: " + r.tipo + "\r\n";
    for (const auto& [nome, valor] : r.cabecalhos) {
        // A header's text never carries a line break of its own into the block.
        if (nome.find_first_of("\r\n") != std::string::npos || valor.find_first_of("\r\n") != std::string::npos)
            continue;
        // WebView2 takes the headers as one block, each line ended by CR LF, which is why a break
        // inside a name or value would start another header.
        cabecalhos += nome + ": " + valor + "\r\n";
    }
    ComPtr<IStream> fluxo;
    // SHCreateMemStream copies the body, so the stream does not depend on r. Attach takes over the
    // reference it returns without adding another.
    fluxo.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(r.corpo.data()), static_cast<UINT>(r.corpo.size())));
    ComPtr<ICoreWebView2WebResourceResponse> resposta;
    const HRESULT hr = view.ambiente_->CreateWebResourceResponse(
        fluxo.Get(), r.status, largo(frase_do_status(r.status)).c_str(), largo(cabecalhos).c_str(), &resposta);
    if (SUCCEEDED(hr) && resposta) args->put_Response(resposta.Get());
}

}  // namespace miru::plataforma::win32
