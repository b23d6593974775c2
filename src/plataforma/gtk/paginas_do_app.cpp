// The app's own pages: the miru:// scheme and the host's side of window.miruHost (the page's
// side is src/plataforma/ponte-do-app/, over canal-gtk.js).
#include <libsoup/soup.h>

#include "plataforma/gtk/plataforma_gtk.h"

namespace miru::plataforma::gtk {

WebKitWebContext* PlataformaGtk::contexto_do_app() {
    if (contexto_do_app_) return contexto_do_app_;
    // Its own data folder, so the page's local storage persists across starts.
    const auto base = pasta_de_dados(id_do_app_).value_or(pasta_temporaria() / id_do_app_);
    // Without a user data folder the base lies in the temporary one, which the destructor removes:
    // the page's storage then lasts for one run.
    const std::string dados = (base / "app" / "dados").string();
    const std::string cache = (base / "app" / "cache").string();
    WebKitWebsiteDataManager* gerente = webkit_website_data_manager_new(
        "base-data-directory", dados.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    contexto_do_app_ = webkit_web_context_new_with_website_data_manager(gerente);
    g_object_unref(gerente);
    // No policy is passed, since this context belongs to no account.
    preparar_contexto(*this, contexto_do_app_, nullptr);
    WebKitSecurityManager* seguranca = webkit_web_context_get_security_manager(contexto_do_app_);
    webkit_security_manager_register_uri_scheme_as_secure(seguranca, "miru");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(seguranca, "miru");
    webkit_web_context_register_uri_scheme(
        contexto_do_app_, "miru",
        [](WebKitURISchemeRequest* pedido, gpointer dados) {
            static_cast<PlataformaGtk*>(dados)->atender_esquema(pedido);
        },
        this, nullptr);
    return contexto_do_app_;
}

namespace {

// Blocks until the stream ends and returns the whole body; no stream gives an empty string. A body
// of 40000 bytes takes at least three reads, as one brings 16384 at most.
std::string ler_corpo(GInputStream* corpo) {
    std::string texto;
    if (corpo == nullptr) return texto;
    char bloco[16384];
    for (;;) {
        gssize lidos = g_input_stream_read(corpo, bloco, sizeof bloco, nullptr, nullptr);
        if (lidos <= 0) break;
        texto.append(bloco, static_cast<std::size_t>(lidos));
    }
    return texto;
}

void responder(WebKitURISchemeRequest* pedido, const RespostaDePagina& r) {
    // Copies the body, because WebKit may still be reading the stream after `r` is gone.
    GBytes* bytes = g_bytes_new(r.corpo.data(), r.corpo.size());
    GInputStream* fluxo = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* resposta =
        webkit_uri_scheme_response_new(fluxo, static_cast<gint64>(r.corpo.size()));
    webkit_uri_scheme_response_set_status(resposta, static_cast<guint>(r.status), nullptr);
    if (!r.tipo.empty()) webkit_uri_scheme_response_set_content_type(resposta, r.tipo.c_str());
    SoupMessageHeaders* cabecalhos = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The content type above only picks how WebKit reads the body; the page's fetch sees the
    // header block alone, so the type goes there too (a JSON error, a photo's Blob type).
    if (!r.tipo.empty()) soup_message_headers_replace(cabecalhos, "Content-Type", r.tipo.c_str());
    // Appended, not replaced, so a name that comes twice keeps both values.
    for (const auto& [nome, valor] : r.cabecalhos)
        soup_message_headers_append(cabecalhos, nome.c_str(), valor.c_str());
    webkit_uri_scheme_response_set_http_headers(resposta, cabecalhos);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(pedido, resposta);
    g_object_unref(resposta);
    g_object_unref(fluxo);
    g_bytes_unref(bytes);
}

}  // namespace

void PlataformaGtk::atender_esquema(WebKitURISchemeRequest* pedido) {
    const std::string uri = webkit_uri_scheme_request_get_uri(pedido);
    // The character after the origin must be a slash: with an origin P, both P and P/a pass, while
    // Px/a only begins alike and gets the 404.
    const std::string prefixo = std::string(kOrigemDoApp);
    if (!servidor_ || !uri.starts_with(prefixo) ||
        (uri.size() > prefixo.size() && uri[prefixo.size()] != '/')) {
        responder(pedido, {404, "text/plain; charset=utf-8", {}, "nao encontrado"});
        return;
    }
    PedidoDePagina p;
    const char* metodo = webkit_uri_scheme_request_get_http_method(pedido);
    p.metodo = metodo ? metodo : "GET";
    p.caminho = uri.substr(prefixo.size());
    if (p.caminho.empty()) p.caminho = "/";
    if (SoupMessageHeaders* cabecalhos = webkit_uri_scheme_request_get_http_headers(pedido)) {
        soup_message_headers_foreach(
            cabecalhos,
            [](const char* nome, const char* valor, gpointer dados) {
                static_cast<PedidoDePagina*>(dados)->cabecalhos.emplace_back(nome, valor);
            },
            &p);
    }
    p.corpo = ler_corpo(webkit_uri_scheme_request_get_http_body(pedido));
    // The origin is the one the host knows for the requesting view, not one read from the
    // request's headers.
    if (WebviewGtk* webview = webview_da_vista(webkit_uri_scheme_request_get_web_view(pedido)))
        p.origem = webview->origem();

    // Keeps the request alive until it is answered. This reference is released once, by concluir
    // or by the refused post below, so the responder must be called exactly once.
    g_object_ref(pedido);
    // The answer may come from another thread: it is finished on the UI thread, at once when it
    // came on it (a page file ready in memory).
    servidor_(p, [this, pedido](Resultado<RespostaDePagina> r) {
        // Captures no `this`: once queued, the answer needs only the request and the result it
        // owns.
        auto concluir = [pedido, r = std::move(r)] {
            if (r) {
                responder(pedido, *r);
            } else {
                GError* falha = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, r.erro().c_str());
                webkit_uri_scheme_request_finish_error(pedido, falha);
                g_error_free(falha);
            }
            g_object_unref(pedido);
        };
        // no_fio_da_ui refuses work once the platform stops accepting it; concluir then never
        // runs, and the reference is dropped here instead.
        if (g_main_context_is_owner(g_main_context_default())) concluir();
        else if (!no_fio_da_ui(concluir)) g_object_unref(pedido);
    });
}

// Runs one command from a page and replies once, on every path, with JSON text:
// {"ok":true,"valor":...} or {"ok":false,"erro":...}. The handler runs before this returns, so a
// slow command holds up the UI thread.
void PlataformaGtk::atender_invocacao(WebviewGtk& origem, JSCValue* valor,
                                      WebKitScriptMessageReply* resposta) {
    json pedido;
    if (char* texto = jsc_value_to_json(valor, 0)) {
        pedido = json::parse(texto, nullptr, false);
        g_free(texto);
    }
    json saida;
    // Text that does not parse gives a discarded value instead of an exception, and a missing one
    // leaves null; neither is an object, so both end here. Later branches rely on "comando" being
    // a string.
    if (!pedido.is_object() || !pedido.contains("comando") || !pedido["comando"].is_string()) {
        saida = {{"ok", false}, {"erro", "pedido invalido"}};
    } else if (!tratador_) {
        saida = {{"ok", false}, {"erro", "comando " + pedido["comando"].get<std::string>() + " nao encontrado"}};
    } else {
        // Label and origin come from the host's view, so a message cannot name another sender.
        // Missing args become an empty object.
        Invocacao invocacao{pedido["comando"].get<std::string>(),
                            pedido.value("args", json::object()), origem.rotulo(), origem.origem()};
        auto resultado = tratador_(invocacao);
        if (resultado) saida = {{"ok", true}, {"valor", *resultado}};
        else saida = {{"ok", false}, {"erro", resultado.erro()}};
    }
    // Invalid UTF-8 in a result is replaced; the default mode would throw, here inside a callback
    // from WebKit.
    const std::string texto = saida.dump(-1, ' ', false, json::error_handler_t::replace);
    JSCValue* retorno = jsc_value_new_string(jsc_value_get_context(valor), texto.c_str());
    webkit_script_message_reply_return_value(resposta, retorno);
    g_object_unref(retorno);
}

}  // namespace miru::plataforma::gtk
