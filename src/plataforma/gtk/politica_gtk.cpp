// The views' boundary in WebKit terms: which frame may post page messages, where the main frame
// may go, new windows, downloads, permissions, page notifications and the web-process sandbox.
// What is allowed is decided by the view's PoliticaDaWebview; this file only asks it.
#include <sys/random.h>

#include <cstdio>
#include <limits>

#include "comum/log.h"
#include "plataforma/gtk/plataforma_gtk.h"
#include "servicos/ambiente.h"
#include "webview/limites.h"

namespace miru::plataforma::gtk {

namespace {

constexpr std::size_t kTamanhoDoSegredo = 32;
// A JavaScript string's length counts UTF-16 units: 1 Mi of them is 1 MiB or more in UTF-8, so
// the host's own byte limit still judges what passes.
constexpr std::size_t kTamanhoMaximoNaPonte = 1024 * 1024;
constexpr const char* kEventoDaPonte = "miru:mensagem-da-pagina";
constexpr const char* kPontePronta = "miru:ponte-pronta";
// Messages a page posts before the bridge's world exists (its first moments), kept in order.
constexpr std::size_t kFilaAntesDaPonte = 1000;
// Sent instead of a text over the limit, followed by its length (no page message begins so: the
// envelope is a JSON object).
constexpr const char* kMarcaDeGrande = "\x01grande:";

// A null request or a request without an address gives an empty string, so the callers can build
// their navigation question without a null check of their own.
std::string uri_do_pedido(WebKitURIRequest* pedido) {
    const char* uri = pedido ? webkit_uri_request_get_uri(pedido) : nullptr;
    return uri ? uri : "";
}

// Every byte is looked at even after a mismatch, so the time taken does not tell how many leading
// characters were right. The differences pile up by OR: 'a' against 'b' adds 3, and no later equal
// pair can clear it. Only the length check leaves early, and the one caller passes a prefix
// already cut to the secret's length.
bool iguais_em_tempo_constante(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diferenca = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diferenca |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferenca == 0;
}

// What WebKit's own handling makes a download of: an attachment, or a type it cannot show.
bool vira_download(WebKitResponsePolicyDecision* resposta) {
    if (!webkit_response_policy_decision_is_mime_type_supported(resposta)) return true;
    WebKitURIResponse* r = webkit_response_policy_decision_get_response(resposta);
    SoupMessageHeaders* cabecalhos = r ? webkit_uri_response_get_http_headers(r) : nullptr;
    char* disposicao = nullptr;
    if (!cabecalhos || !soup_message_headers_get_content_disposition(cabecalhos, &disposicao, nullptr)) return false;
    const bool anexo = g_ascii_strcasecmp(disposicao, "attachment") == 0;
    g_free(disposicao);
    return anexo;
}

// The main frame's navigations are judged at their response, the one place where WebKit says
// which frame loads (a frame of the page may show any site). New windows are judged at once and
// are never ours.
gboolean decidir(WebKitWebView*, WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo, gpointer dados) {
    auto* eu = static_cast<WebviewGtk*>(dados);
    std::string endereco;
    bool nova_janela = false;
    if (tipo == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        WebKitNavigationAction* acao =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decisao));
        endereco = uri_do_pedido(webkit_navigation_action_get_request(acao));
        nova_janela = true;
    } else if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* resposta = WEBKIT_RESPONSE_POLICY_DECISION(decisao);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(resposta)) {
            // A frame inside the page (an ad, another site) never saves a file in the seller's
            // Downloads: what WebKit would turn into a download is refused.
            if (!vira_download(resposta)) return FALSE;
            eu->recusar("download-quadro", "[miru][casca] download de um quadro recusado na webview " + eu->rotulo() +
                                               ": " +
                                               webview::endereco_no_log(uri_do_pedido(
                                                   webkit_response_policy_decision_get_request(resposta))));
            webkit_policy_decision_ignore(decisao);
            return TRUE;
        }
        endereco = uri_do_pedido(webkit_response_policy_decision_get_request(resposta));
    } else {
        return FALSE;
    }
    const DestinoDaNavegacao destino = eu->decidir_navegacao({endereco, nova_janela});
    if (destino == DestinoDaNavegacao::na_webview && !nova_janela) return FALSE;  // WebKit's own handling
    if (destino == DestinoDaNavegacao::no_navegador) eu->dona().abrir_no_navegador(endereco);
    webkit_policy_decision_ignore(decisao);
    return TRUE;
}

TipoDePermissao tipo_da_permissao(WebKitPermissionRequest* pedido) {
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(pedido)) return TipoDePermissao::notificacoes;
    // Video and display are tested before audio, so a request for camera and microphone together
    // counts as camera. A policy that grants only the microphone therefore does not let such a
    // request through. Screen capture is put under camera too.
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(pedido)) {
        auto* midia = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(pedido);
        if (webkit_user_media_permission_is_for_video_device(midia) ||
            webkit_user_media_permission_is_for_display_device(midia))
            return TipoDePermissao::camera;
        if (webkit_user_media_permission_is_for_audio_device(midia)) return TipoDePermissao::microfone;
    }
    return TipoDePermissao::outra;
}

// WebKit does not say which frame asks; WebKit itself refuses a cross-origin frame's request
// for notifications, and for the microphone unless the top document delegates it
// (allow="microphone"). So a request here is the top document's, a same-origin frame's or one the
// top document vouched for, and it is judged by the top document's committed origin.
gboolean pedir_permissao(WebKitWebView*, WebKitPermissionRequest* pedido, gpointer dados) {
    // The answer is given before returning, and the default is refusal: no policy, a policy
    // without permitir, or a false from it all end in deny. An empty committed address, before the
    // first document, still goes to permitir as it is.
    auto* eu = static_cast<WebviewGtk*>(dados);
    const auto& politica = eu->politica();
    const PedidoDePermissao p{tipo_da_permissao(pedido), eu->endereco_confirmado()};
    if (politica && politica->permitir && politica->permitir(p)) webkit_permission_request_allow(pedido);
    else webkit_permission_request_deny(pedido);
    return TRUE;
}

gboolean mostrar_notificacao(WebKitWebView*, WebKitNotification* notificacao, gpointer dados) {
    auto* eu = static_cast<WebviewGtk*>(dados);
    const auto& politica = eu->politica();
    if (!politica || !politica->notificar) return TRUE;  // never WebKit's own notification
    // The notification gets a reference of its own because the click may come long after this
    // signal has returned. The closure shares it through a shared_ptr, so the last copy of the
    // closure to go releases it.
    auto guardada = std::shared_ptr<WebKitNotification>(
        static_cast<WebKitNotification*>(g_object_ref(notificacao)), [](WebKitNotification* n) { g_object_unref(n); });
    const char* titulo = webkit_notification_get_title(notificacao);
    const char* corpo = webkit_notification_get_body(notificacao);
    // Title and body are turned into empty strings when WebKit has none. The third value is what
    // the host calls on a click; it passes the click back to WebKit, which tells the page.
    politica->notificar({titulo ? titulo : "", corpo ? corpo : "",
                         [guardada] { webkit_notification_clicked(guardada.get()); }});
    return TRUE;
}

// --- Downloads ---

struct DownloadEmCurso {
    std::function<void(const std::filesystem::path&, bool)> ao_terminar;
    std::function<void(const std::filesystem::path&)> ao_passar_do_limite;
    std::filesystem::path destino;
    std::uint64_t limite = 0;
    bool terminou = false;
    void terminar(bool concluido) {
        if (terminou) return;
        terminou = true;
        if (ao_terminar) ao_terminar(destino, concluido);
    }
};

gboolean decidir_destino(WebKitDownload* download, const char* sugerido, gpointer dados) {
    auto* dona = static_cast<PlataformaGtk*>(dados);
    WebviewGtk* webview = dona->webview_da_vista(webkit_download_get_web_view(download));
    const PoliticaDaWebview* politica = webview ? webview->politica().get() : nullptr;
    std::optional<std::filesystem::path> destino;
    if (politica && politica->baixar) {
        const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
        destino = politica->baixar({uri ? uri : "", sugerido ? sugerido : ""});
    }
    if (!destino) {
        webkit_download_cancel(download);
        return TRUE;
    }
    auto* curso = new DownloadEmCurso{politica->ao_terminar_download, politica->ao_passar_do_limite, *destino,
                                      politica->limite_do_download ? politica->limite_do_download(*destino)
                                                                   : std::numeric_limits<std::uint64_t>::max()};
    g_object_set_data_full(G_OBJECT(download), "miru-download", curso,
                           [](gpointer d) { delete static_cast<DownloadEmCurso*>(d); });
    g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* d, GError*, gpointer) {
                         static_cast<DownloadEmCurso*>(g_object_get_data(G_OBJECT(d), "miru-download"))->terminar(false);
                     }),
                     nullptr);
    // Past its size limit (the cap, the disk's free space) it is cancelled; its end removes the
    // partial file.
    g_signal_connect(download, "received-data", G_CALLBACK(+[](WebKitDownload* d, guint64, gpointer) {
                         auto* c = static_cast<DownloadEmCurso*>(g_object_get_data(G_OBJECT(d), "miru-download"));
                         if (c->terminou || webkit_download_get_received_data_length(d) <= c->limite) return;
                         if (c->ao_passar_do_limite) c->ao_passar_do_limite(c->destino);
                         webkit_download_cancel(d);
                         c->terminar(false);
                     }),
                     nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, gpointer) {
                         static_cast<DownloadEmCurso*>(g_object_get_data(G_OBJECT(d), "miru-download"))->terminar(true);
                     }),
                     nullptr);
    // The file is ours already (reserved empty, so no other download takes the name).
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, destino->c_str());
    return TRUE;
}

void download_iniciado(WebKitWebContext*, WebKitDownload* download, gpointer dados) {
    auto* dona = static_cast<PlataformaGtk*>(dados);
    // The signal belongs to the context, which several views may share, so the view is found from
    // the download itself. One that belongs to no known view is refused, with "?" as its label in
    // the log.
    WebviewGtk* webview = dona->webview_da_vista(webkit_download_get_web_view(download));
    if (!webview || !webview->politica() || !webview->politica()->baixar) {
        registrar("[miru] download recusado na webview " + (webview ? webview->rotulo() : std::string("?")));
        webkit_download_cancel(download);
        return;
    }
    // Connected only once the view is known to have a baixar; the destination itself is chosen
    // later, when WebKit has a suggested name to offer.
    g_signal_connect(download, "decide-destination", G_CALLBACK(decidir_destino), dona);
}

}  // namespace

std::string novo_segredo() {
    unsigned char bytes[kTamanhoDoSegredo / 2];
    std::size_t lidos = 0;
    // getrandom may return fewer bytes than asked, or -1 when a signal interrupts it. Only
    // positive counts move lidos forward, so the loop asks again for the rest until all 16 are
    // there.
    while (lidos < sizeof bytes) {
        const ssize_t n = getrandom(bytes + lidos, sizeof bytes - lidos, 0);
        if (n > 0) lidos += static_cast<std::size_t>(n);
    }
    std::string texto;
    // Two hex digits and the closing zero. The leading zero of "%02x" matters: byte 10 becomes
    // "0a", not "a", which keeps the text at 32 characters whatever the bytes are.
    char par[3];
    for (unsigned char b : bytes) {
        std::snprintf(par, sizeof par, "%02x", b);
        texto += par;
    }
    return texto;
}

std::string script_do_chrome_webview() {
    // The page's world: postMessage hands the text to the bridge's world through an event on the
    // top document, which a frame of another origin cannot reach. The bridge takes each one
    // (preventDefault); what is posted before the bridge's world exists waits for its "ready".
    return "(function () {\n"
           "  if (window.top !== window) return;\n"
           "  window.chrome = window.chrome || {};\n"
           "  if (window.chrome.webview) return;\n"
           "  var documento = document;\n"
           "  var Evento = CustomEvent;\n"
           "  var fila = [];\n"
           "  function entregar(mensagem) {\n"
           "    return !documento.dispatchEvent(new Evento('" + std::string(kEventoDaPonte) + "', { detail: mensagem, cancelable: true }));\n"
           "  }\n"
           "  documento.addEventListener('" + std::string(kPontePronta) + "', function () {\n"
           "    while (fila.length && entregar(fila[0])) fila.shift();\n"
           "  });\n"
           "  Object.defineProperty(window.chrome, 'webview', { enumerable: true, value: Object.freeze({\n"
           "    postMessage: function (mensagem) {\n"
           "      if (typeof mensagem !== 'string') return;\n"
           "      if ((fila.length || !entregar(mensagem)) && fila.length < " + std::to_string(kFilaAntesDaPonte) + ") fila.push(mensagem);\n"
           "    }\n"
           "  }) });\n"
           "})();\n";
}

std::string script_da_ponte_isolada(const std::string& segredo) {
    // The bridge's own world, in the top frame only: the one place that sees the message handler.
    // A text over the limit is never handed to the host, so nothing makes it copy a huge string.
    return "(function () {\n"
           "  if (window.top !== window) return;\n"
           "  var canal = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.miru;\n"
           "  if (!canal) return;\n"
           "  var enviar = canal.postMessage.bind(canal);\n"
           "  var segredo = '" + segredo + "';\n"
           "  document.addEventListener('" + std::string(kEventoDaPonte) + "', function (e) {\n"
           "    e.preventDefault();\n"
           "    var mensagem = e.detail;\n"
           "    if (typeof mensagem !== 'string') return;\n"
           "    if (mensagem.length > " + std::to_string(kTamanhoMaximoNaPonte) + ") {\n"
           "      enviar(segredo + '" + std::string(kMarcaDeGrande) + "' + mensagem.length);\n"
           "      return;\n"
           "    }\n"
           "    enviar(segredo + mensagem);\n"
           "  }, true);\n"
           "  document.dispatchEvent(new CustomEvent('" + std::string(kPontePronta) + "'));\n"
           "})();\n";
}

void WebviewGtk::receber_mensagem(std::string texto) {
    MensagemDaPagina m;
    m.endereco = endereco_confirmado_;
    if (texto.size() >= kTamanhoDoSegredo &&
        iguais_em_tempo_constante(std::string_view(texto).substr(0, kTamanhoDoSegredo), segredo_)) {
        m.do_documento_principal = true;
        m.texto = texto.substr(kTamanhoDoSegredo);
        // What the bridge kept back: the page still learns nothing, the log hears of it.
        if (m.texto.starts_with(kMarcaDeGrande)) {
            recusar("ponte", "[miru] mensagem da pagina de " + rotulo_ + " descartada na ponte: maior que 1 MiB (" +
                                 webview::endereco_no_log(m.texto.substr(std::string_view(kMarcaDeGrande).size())) +
                                 " caracteres)");
            return;
        }
    } else {
        m.texto = std::move(texto);
    }
    // The handlers may close this view: copies.
    if (m.do_documento_principal && ao_receber) {
        auto tratador = ao_receber;
        tratador(m.texto);
    }
    if (ao_receber_da_pagina) {
        auto tratador = ao_receber_da_pagina;
        tratador(m);
    }
}

void WebviewGtk::recusar(std::string_view tipo, const std::string& linha) const {
    if (politica_ && politica_->recusar) politica_->recusar(tipo, linha);
    else registrar(linha);
}

void WebviewGtk::documento_confirmado() {
    const char* uri = vista_ ? webkit_web_view_get_uri(vista_) : nullptr;
    endereco_confirmado_ = uri ? uri : "";
    if (ao_novo_documento_) {
        auto tratador = ao_novo_documento_;  // it may close this view
        tratador();
    }
}

Resultado<void> WebviewGtk::ao_novo_documento(std::function<void()> tratador) {
    if (!vista_) return erro("webview fechada");
    ao_novo_documento_ = std::move(tratador);
    return sucesso();
}

// One handler at a time: a new one replaces the old, and an empty function stops the delivery. A
// closed view gives an error instead of keeping a handler that could never run.
Resultado<void> WebviewGtk::ao_receber_mensagem_da_pagina(std::function<void(const MensagemDaPagina&)> t) {
    if (!vista_) return erro("webview fechada");
    ao_receber_da_pagina = std::move(t);
    return sucesso();
}

// Without a navegar the view goes wherever its page leads, but opens no new windows.
// "decide-policy" and "create" both ask here, so the two ways to a new window cannot differ.
DestinoDaNavegacao WebviewGtk::decidir_navegacao(const PedidoDeNavegacao& pedido) const {
    if (politica_ && politica_->navegar) return politica_->navegar(pedido);
    return pedido.nova_janela ? DestinoDaNavegacao::recusada : DestinoDaNavegacao::na_webview;
}

void WebviewGtk::ligar_politica() {
    g_signal_connect(vista_, "decide-policy", G_CALLBACK(decidir), this);
    // window.open comes here rather than to a new-window decision: the same judgement, and no
    // window of ours, ever.
    g_signal_connect(vista_, "create",
                     G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction* acao, gpointer dados) -> GtkWidget* {
                         auto* eu = static_cast<WebviewGtk*>(dados);
                         const std::string endereco = uri_do_pedido(webkit_navigation_action_get_request(acao));
                         if (eu->decidir_navegacao({endereco, true}) == DestinoDaNavegacao::no_navegador)
                             eu->dona().abrir_no_navegador(endereco);
                         return nullptr;
                     }),
                     this);
    g_signal_connect(vista_, "permission-request", G_CALLBACK(pedir_permissao), this);
    // The spelling suggestions WebKit put into a context menu: one line with how many (never the
    // word: it is the seller's conversation), what support reads when "the corrector is off".
    g_signal_connect(vista_, "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                    gpointer dados) -> gboolean {
                         int sugestoes = 0;
                         for (GList* i = webkit_context_menu_get_items(menu); i; i = i->next)
                             if (webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(i->data)) ==
                                 WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS)
                                 ++sugestoes;
                         if (sugestoes > 0)
                             registrar("[miru][casca] corrigir em " + static_cast<WebviewGtk*>(dados)->rotulo() + ": " +
                                       std::to_string(sugestoes) + " sugestoes");
                         return FALSE;
                     }),
                     this);
    g_signal_connect(vista_, "show-notification", G_CALLBACK(mostrar_notificacao), this);
    if (!do_app_) ligar_falhas_de_tls();
    g_signal_connect(vista_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent evento, gpointer dados) {
                         if (evento == WEBKIT_LOAD_COMMITTED) static_cast<WebviewGtk*>(dados)->documento_confirmado();
                     }),
                     this);
}

void preparar_contexto(PlataformaGtk& dona, WebKitWebContext* contexto, const PoliticaDaWebview* politica) {
    webkit_web_context_set_sandbox_enabled(contexto, TRUE);
    g_signal_connect(contexto, "download-started", G_CALLBACK(download_iniciado), &dona);
    if (politica && !politica->idiomas_da_ortografia.empty()) {
        // WebKit's checker is enchant's, over the system's dictionaries (hunspell-pt-br).
        std::vector<const gchar*> idiomas;
        for (const auto& idioma : politica->idiomas_da_ortografia) idiomas.push_back(idioma.c_str());
        idiomas.push_back(nullptr);
        webkit_web_context_set_spell_checking_enabled(contexto, TRUE);
        webkit_web_context_set_spell_checking_languages(contexto, idiomas.data());
    }
    if (!politica || politica->origens_com_notificacoes.empty()) return;
    auto* origens = new std::vector<std::string>(politica->origens_com_notificacoes);
    auto conceder = +[](WebKitWebContext* c, gpointer dados) {
        GList* lista = nullptr;
        for (const auto& origem : *static_cast<std::vector<std::string>*>(dados))
            lista = g_list_prepend(lista, webkit_security_origin_new_for_uri(origem.c_str()));
        webkit_web_context_initialize_notification_permissions(c, lista, nullptr);
        g_list_free_full(lista, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
    };
    g_signal_connect_data(contexto, "initialize-notification-permissions", G_CALLBACK(conceder), origens,
                          +[](gpointer dados, GClosure*) { delete static_cast<std::vector<std::string>*>(dados); },
                          GConnectFlags{});
    conceder(contexto, origens);
}

// Null is answered first, because a closed WebviewGtk also has a null view and would otherwise
// match it.
WebviewGtk* PlataformaGtk::webview_da_vista(WebKitWebView* vista) {
    if (vista == nullptr) return nullptr;
    for (auto& [_, wv] : webviews_)
        if (wv->vista() == vista) return wv.get();
    return nullptr;
}

void PlataformaGtk::abrir_no_navegador(const std::string& endereco) {
    // A stand-in command (tests, support) instead of the desktop's default browser.
    const char* comando = g_getenv("MIRU_CLIENTE_NAVEGADOR");
    GError* falha = nullptr;
    bool aberto;
    if (comando != nullptr && *comando != '\0') {
        gchar* argumentos[] = {const_cast<gchar*>(comando), const_cast<gchar*>(endereco.c_str()), nullptr};
        gchar** variaveis = g_get_environ();
        for (const char* secreta : ambiente::kVariaveisSecretas) variaveis = g_environ_unsetenv(variaveis, secreta);
        aberto = g_spawn_async(nullptr, argumentos, variaveis, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &falha);
        g_strfreev(variaveis);
    } else {
        GdkAppLaunchContext* contexto = gdk_display_get_app_launch_context(gdk_display_get_default());
        for (const char* secreta : ambiente::kVariaveisSecretas)
            g_app_launch_context_unsetenv(G_APP_LAUNCH_CONTEXT(contexto), secreta);
        aberto = g_app_info_launch_default_for_uri(endereco.c_str(), G_APP_LAUNCH_CONTEXT(contexto), &falha);
        g_object_unref(contexto);
    }
    if (!aberto) registrar("[miru] navegador nao aberto: " + std::string(falha ? falha->message : "?"));
    g_clear_error(&falha);
}

std::filesystem::path PlataformaGtk::pasta_de_downloads() {
    // The desktop may have no such folder configured, and then GLib returns null. The fallback is
    // only a path: nothing here creates the folder.
    if (const char* pasta = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); pasta && *pasta) return pasta;
    return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

}  // namespace miru::plataforma::gtk
