// Web messages: page messages (strings) for the host's handlers, and the host's side of the app
// bridge (window.miruHost: src/plataforma/ponte-do-app/ over canal-webview2.js), whose calls are
// JSON objects answered with posted JSON messages.
#include "comum/log.h"
#include "plataforma/win32/webview2_views.h"
#include "webview/origem.h"

namespace miru::plataforma::win32 {

namespace {

// The origin as the host's commands and the account boundary compare it ("" when it has none).
std::string origem_ou_nada(const std::string& endereco) { return webview::origem_de(endereco).value_or(""); }

}  // namespace

// Needs webview_ already set, so ligar_eventos calls it once the controller has arrived. The
// handler keeps a weak pointer: the view owns webview_, which owns the handler, and a strong one
// would close a cycle that keeps the view alive.
void WebviewWebView2::ligar_mensagens() {
    std::weak_ptr<WebviewWebView2> fraca = weak_from_this();
    EventRegistrationToken token{};
    // WebView2 raises this for the top-level document only; frames' posts never reach it.
    const HRESULT hr = webview_->add_WebMessageReceived(
        manipulador<ICoreWebView2WebMessageReceivedEventHandler>(
            [fraca](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
                auto view = fraca.lock();
                // A closed view can still be alive while someone holds a reference to it, so the
                // flag is tested as well as the pointer.
                if (!view || view->fechada_ || args == nullptr) return S_OK;
                LPWSTR texto = nullptr;
                // This call fails for a message that is not a string, and that failure is what
                // sends objects on to the bridge path below.
                if (SUCCEEDED(args->TryGetWebMessageAsString(&texto))) {
                    MensagemDaPagina mensagem{tomar_texto(texto), true, {}};
                    LPWSTR fonte = nullptr;
                    // If the address cannot be read the message is still delivered, with endereco
                    // left empty.
                    if (SUCCEEDED(args->get_Source(&fonte))) mensagem.endereco = tomar_texto(fonte);
                    // Copies: a handler may close this view.
                    auto da_pagina = view->ao_receber_da_pagina_;
                    auto tratador = view->ao_receber_;
                    // One message reaches one handler: the page handler, which also gets the
                    // address, wins over the plain text one when both are set.
                    if (da_pagina) da_pagina(mensagem);
                    else if (tratador) tratador(mensagem.texto);
                    return S_OK;
                }
                // Not a string: only the app bridge posts objects, and only app views hear it.
                if (!view->do_app_) return S_OK;
                LPWSTR objeto = nullptr;
                if (FAILED(args->get_WebMessageAsJson(&objeto))) return S_OK;
                const std::string pedido = tomar_texto(objeto);
                LPWSTR fonte = nullptr;
                // The address comes from the message's own arguments, not from endereco_atual(),
                // so the origin handed on belongs to the document that posted it.
                const std::string endereco = SUCCEEDED(args->get_Source(&fonte)) ? tomar_texto(fonte) : "";
                view->dona_.atender_invocacao(*view, pedido, origem_ou_nada(endereco));
                return S_OK;
            })
            .Get(),
        &token);
    if (FAILED(hr))
        registrar("[miru] falha ao ligar WebMessageReceived: " + texto_do_hresult(hr));
}

Resultado<void> WebviewWebView2::ao_novo_documento(std::function<void()> tratador) {
    if (fechada_) return erro("webview fechada");
    ao_novo_documento_ = std::move(tratador);
    return sucesso();
}

void WebviewWebView2::ligar_documentos() {
    std::weak_ptr<WebviewWebView2> fraca = weak_from_this();
    EventRegistrationToken token{};
    const HRESULT hr = webview_->add_ContentLoading(
        manipulador<ICoreWebView2ContentLoadingEventHandler>(
            [fraca](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) -> HRESULT {
                auto view = fraca.lock();
                if (!view || view->fechada_ || !view->ao_novo_documento_) return S_OK;
                auto tratador = view->ao_novo_documento_;  // it may close this view
                tratador();
                return S_OK;
            })
            .Get(),
        &token);
    if (FAILED(hr))
        registrar("[miru] falha ao ligar ContentLoading em " + opcoes_.rotulo + ": " + texto_do_hresult(hr));
}

// Answers one bridge call, before returning. For {"miruInvocacao": 7, "comando": "x"} the page
// receives {"miruResposta": 7, "ok": true, "valor": ...}, or ok false with erro, which rejects the
// promise.
void ViewsWebView2::atender_invocacao(WebviewWebView2& view, const std::string& texto,
                                      const std::string& origem) {
    // With exceptions off, malformed text gives a discarded value, which fails the is_object()
    // test below.
    const json pedido = json::parse(texto, nullptr, false);
    // contains() has to come before each []: on a const json, [] with a missing key is undefined
    // behaviour.
    if (!pedido.is_object() || !pedido.contains("miruInvocacao") || !pedido["miruInvocacao"].is_number())
        return;  // not the bridge's: nothing to answer
    json saida = {{"miruResposta", pedido["miruInvocacao"]}};
    // From here on the id is known, so every path ends in a reply; without one the page's promise
    // would stay pending.
    if (!pedido.contains("comando") || !pedido["comando"].is_string()) {
        saida["ok"] = false;
        saida["erro"] = "pedido invalido";
    } else if (!tratador_) {
        saida["ok"] = false;
        saida["erro"] = "comando " + pedido["comando"].get<std::string>() + " nao encontrado";
    } else {
        json args = pedido.value("args", json::object());
        // The page may pass null, a list or a number as args. Those become {} too, so the handler
        // can count on an object.
        if (!args.is_object()) args = json::object();
        Invocacao invocacao{pedido["comando"].get<std::string>(), std::move(args), view.rotulo(), origem};
        // Closing the view erases the registry's reference, perhaps the last one, while view is
        // still used below. With this guard postar_json finds fechada_ set and simply returns.
        auto guarda = view.shared_from_this();  // a command may close the calling view
        auto resultado = tratador_(invocacao);
        if (resultado) {
            saida["ok"] = true;
            saida["valor"] = *resultado;
        } else {
            saida["ok"] = false;
            saida["erro"] = resultado.erro();
        }
    }
    // The replace mode turns invalid UTF-8 in a handler's strings into the replacement character;
    // the default mode would throw here and the call would go unanswered.
    view.postar_json(saida.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Events are not queued: a view whose controller has not arrived yet misses the ones emitted
// meanwhile, since postar_json drops them.
void ViewsWebView2::emitir(const std::string& evento, const json& carga) {
    const std::string mensagem =
        json{{"miruEvento", evento}, {"carga", carga}}.dump(-1, ' ', false, json::error_handler_t::replace);
    // Only views whose document is the app's own hear the application's events.
    std::vector<std::shared_ptr<WebviewWebView2>> destinos;
    // do_app() reflects the first address alone, so the current document's origin is compared
    // again at each event.
    for (auto& [_, registro] : views_)
        if (registro.view->do_app() && origem_ou_nada(registro.view->endereco_atual()) == Plataforma::kOrigemDoApp)
            destinos.push_back(registro.view);
    // Posting is done after the walk over views_, with shared pointers that keep each view alive
    // until its turn.
    for (auto& view : destinos) view->postar_json(mensagem);
}

}  // namespace miru::plataforma::win32
