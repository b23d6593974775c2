#include "plataforma/gtk/plataforma_gtk.h"

#include <utility>

#include "comum/log.h"
#include "plataforma/ponte_do_app.h"

namespace miru::plataforma::gtk {

namespace {

// WhatsApp Web turns away browsers it does not recognise; WebKit is Safari's engine.
constexpr const char* kAgenteDasContas =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/18.3 Safari/605.1.15";

// "--proxy-server=<value>" among the browser arguments; the other flags mean nothing to WebKit.
std::optional<std::string> servidor_proxy(const std::optional<std::string>& argumentos) {
    if (!argumentos) return std::nullopt;
    const std::string chave = "--proxy-server=";
    const auto pos = argumentos->find(chave);
    if (pos == std::string::npos) return std::nullopt;
    std::string valor = argumentos->substr(pos + chave.size());
    valor = valor.substr(0, valor.find(' '));
    if (valor.empty()) return std::nullopt;
    // WebKit wants a URI; a bare host:port means an HTTP proxy.
    if (valor.find("://") == std::string::npos) valor = "http://" + valor;
    return valor;
}

// Gives each profile its own storage, so accounts share neither cookies nor cache. The caller
// receives the only reference to the context and must release it.
WebKitWebContext* contexto_com_perfil(const std::filesystem::path& pasta,
                                      const std::optional<std::string>& argumentos) {
    const std::string dados = (pasta / "dados").string();
    const std::string cache = (pasta / "cache").string();
    WebKitWebsiteDataManager* gerente = webkit_website_data_manager_new(
        "base-data-directory", dados.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    // Set on the data manager before the context exists, so the first request already goes through
    // the proxy.
    if (auto proxy = servidor_proxy(argumentos)) {
        WebKitNetworkProxySettings* ajustes = webkit_network_proxy_settings_new(proxy->c_str(), nullptr);
        webkit_website_data_manager_set_network_proxy_settings(gerente, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                               ajustes);
        webkit_network_proxy_settings_free(ajustes);
    }
    WebKitWebContext* contexto = webkit_web_context_new_with_website_data_manager(gerente);
    // The context holds its own reference to the manager.
    g_object_unref(gerente);
    const std::string cookies = (pasta / "dados" / "cookies.sqlite").string();
    // Without this the cookies live in memory only, and a sign-in would be lost when the
    // application closes.
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(contexto),
                                                 cookies.c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return contexto;
}

WebKitUserScript* script_de_inicio(const std::string& fonte, WebKitUserContentInjectedFrames quadros) {
    // The two nulls are the lists of allowed and blocked addresses: the script runs on every page,
    // in the frames given by quadros.
    return webkit_user_script_new(fonte.c_str(), quadros, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                  nullptr, nullptr);
}

// The app's own page keeps its size: Ctrl+wheel never reaches WebKit or the page, and a zoom
// level set any other way goes back to 1 (a scaled page would report the conversation area in
// other pixels than the window's).
void manter_sem_zoom(WebKitWebView* vista) {
    g_signal_connect(vista, "scroll-event", G_CALLBACK(+[](GtkWidget*, GdkEventScroll* evento, gpointer) -> gboolean {
                         return (evento->state & GDK_CONTROL_MASK) != 0;
                     }),
                     nullptr);
    g_signal_connect(vista, "notify::zoom-level", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer) {
                         if (webkit_web_view_get_zoom_level(v) != 1.0) webkit_web_view_set_zoom_level(v, 1.0);
                     }),
                     nullptr);
}

}  // namespace

Resultado<WebKitWebView*> PlataformaGtk::nova_vista(const OpcoesWebview& opcoes, bool do_app,
                                                    const std::string& segredo) {
    WebKitWebContext* contexto = nullptr;
    bool contexto_proprio = false;
    if (do_app) {
        contexto = contexto_do_app();
    } else if (opcoes.pasta_de_perfil) {
        contexto = contexto_com_perfil(*opcoes.pasta_de_perfil, opcoes.argumentos_do_navegador);
        preparar_contexto(*this, contexto, opcoes.politica.get());
        contexto_proprio = true;
    } else {
        contexto = webkit_web_context_get_default();
        static bool preparado = false;
        if (!std::exchange(preparado, true)) preparar_contexto(*this, contexto, nullptr);
    }
    WebKitUserContentManager* conteudo = webkit_user_content_manager_new();
    auto* vista = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto,
                                               "user-content-manager", conteudo, nullptr));
    g_object_unref(conteudo);
    if (contexto_proprio) g_object_unref(contexto);  // the view keeps it

    WebKitSettings* ajustes = webkit_web_view_get_settings(vista);
    const PoliticaDaWebview* politica = opcoes.politica.get();
    webkit_settings_set_enable_developer_extras(ajustes, politica && politica->ferramentas_de_desenvolvedor);
    webkit_settings_set_enable_media_stream(ajustes, politica && politica->microfone);
    // Test and support setting: capture devices of WebKit's own, for machines without any.
    if (const char* falsos = g_getenv("MIRU_CLIENTE_DISPOSITIVOS_FALSOS"); falsos && std::string(falsos) == "1")
        webkit_settings_set_enable_mock_capture_devices(ajustes, TRUE);
    if (do_app) {
        if (auto ponte = script_da_ponte_do_app("gtk", opcoes.rotulo))
            webkit_user_content_manager_add_script(conteudo,
                                                   script_de_inicio(*ponte, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME));
        else
            registrar("[miru] falha ao injetar a ponte do app em " + opcoes.rotulo + ": " + ponte.erro());
        manter_sem_zoom(vista);
    } else {
        webkit_settings_set_user_agent(ajustes, kAgenteDasContas);
    }
    // The top document of every view may post page messages; they reach the host only where a
    // handler is attached (the accounts, and the login window, whose page posts its sign-in).
    // From the first document on, so a command's reply always has a way back.
    webkit_user_content_manager_add_script(
        conteudo, webkit_user_script_new_for_world(script_da_ponte_isolada(segredo).c_str(),
                                                   WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kMundoDaPonte,
                                                   nullptr, nullptr));
    webkit_user_content_manager_add_script(
        conteudo, script_de_inicio(script_do_chrome_webview(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME));
    return vista;
}

Resultado<std::shared_ptr<Webview>> PlataformaGtk::criar_webview(const std::string& rotulo_da_janela,
                                                                 const OpcoesWebview& opcoes) {
    // Labels are unique in the application: no account can shadow the app's own webviews.
    if (webviews_.contains(opcoes.rotulo))
        return erro("webview ja existe: " + opcoes.rotulo);
    auto janela = janelas_.find(rotulo_da_janela);
    if (janela == janelas_.end() || janela->second->destruida()) return erro("janela nao encontrada: " + rotulo_da_janela);
    const bool do_app = opcoes.url.starts_with(std::string(kOrigemDoApp) + "/");
    const std::string segredo = novo_segredo();
    auto vista = nova_vista(opcoes, do_app, segredo);
    if (!vista) return erro(vista.erro());

    GtkWidget* camadas = janela->second->camadas();
    GtkWidget* widget = GTK_WIDGET(*vista);
    const bool preenche = opcoes.segue_a_janela;
    if (preenche) {
        if (gtk_bin_get_child(GTK_BIN(camadas)) != nullptr) {
            gtk_widget_destroy(widget);
            return erro("the window already has a webview that follows its size");
        }
        gtk_container_add(GTK_CONTAINER(camadas), widget);
    } else {
        gtk_widget_set_halign(widget, GTK_ALIGN_START);
        gtk_widget_set_valign(widget, GTK_ALIGN_START);
        gtk_overlay_add_overlay(GTK_OVERLAY(camadas), widget);
    }
    auto registro = std::make_shared<WebviewGtk>(*this, opcoes.rotulo, *vista, do_app, preenche, opcoes.politica,
                                                 segredo);
    webviews_[opcoes.rotulo] = registro;
    if (preenche) gtk_widget_show(widget);
    registro->posicionar(opcoes.retangulo);  // shows the others unless their rectangle is empty
    // The window's own page takes the keyboard, so its first field is ready for typing.
    if (preenche) gtk_widget_grab_focus(widget);
    webkit_web_view_load_uri(*vista, opcoes.url.c_str());
    return std::shared_ptr<Webview>(registro);
}

WebviewGtk::WebviewGtk(PlataformaGtk& dona, std::string rotulo, WebKitWebView* vista, bool do_app,
                       bool preenche_a_janela, std::shared_ptr<const PoliticaDaWebview> politica,
                       std::string segredo)
    : dona_(dona), rotulo_(std::move(rotulo)), vista_(vista), do_app_(do_app),
      preenche_a_janela_(preenche_a_janela), politica_(std::move(politica)), segredo_(std::move(segredo)) {
    ligar_politica();
    ligar_processo();
    WebKitUserContentManager* conteudo = webkit_web_view_get_user_content_manager(vista_);
    if (do_app_) {
        g_signal_connect(conteudo, "script-message-with-reply-received::miruHost",
                         G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* valor,
                                        WebKitScriptMessageReply* resposta, gpointer dados) -> gboolean {
                             auto* eu = static_cast<WebviewGtk*>(dados);
                             eu->dona_.atender_invocacao(*eu, valor, resposta);
                             return TRUE;
                         }),
                         this);
        webkit_user_content_manager_register_script_message_handler_with_reply(conteudo, "miruHost",
                                                                               nullptr);
    }
    // Page messages (window.chrome.webview.postMessage): the accounts and the login window.
    g_signal_connect(conteudo, "script-message-received::miru",
                     G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* resultado,
                                    gpointer dados) {
                         auto* eu = static_cast<WebviewGtk*>(dados);
                         JSCValue* valor = webkit_javascript_result_get_js_value(resultado);
                         // Only strings are page messages; anything else is dropped.
                         if ((!eu->ao_receber && !eu->ao_receber_da_pagina) || !jsc_value_is_string(valor)) return;
                         char* texto = jsc_value_to_string(valor);
                         std::string mensagem(texto ? texto : "");
                         g_free(texto);
                         eu->receber_mensagem(std::move(mensagem));
                     }),
                     this);
    webkit_user_content_manager_register_script_message_handler_in_world(conteudo, "miru", kMundoDaPonte);
    g_signal_connect(vista_, "authenticate",
                     G_CALLBACK(+[](WebKitWebView*, WebKitAuthenticationRequest* pedido,
                                    gpointer dados) -> gboolean {
                         auto* eu = static_cast<WebviewGtk*>(dados);
                         // Unanswered challenges are cancelled: WebKit's own password dialog
                         // would open over the client.
                         if (!eu->ao_autenticar) {
                             webkit_authentication_request_cancel(pedido);
                             return TRUE;
                         }
                         PedidoDeAutenticacao p;
                         p.do_proxy = webkit_authentication_request_is_for_proxy(pedido);
                         p.nova_tentativa = webkit_authentication_request_is_retry(pedido) != FALSE;
                         const char* host = webkit_authentication_request_get_host(pedido);
                         p.endereco = std::string(host ? host : "") + ":" +
                                      std::to_string(webkit_authentication_request_get_port(pedido));
                         const auto resposta = eu->ao_autenticar(p);
                         // WebKit's own handling: its password dialog over the view.
                         if (resposta.tipo == RespostaDeAutenticacao::Tipo::do_motor) return FALSE;
                         if (resposta.tipo == RespostaDeAutenticacao::Tipo::cancelar) {
                             webkit_authentication_request_cancel(pedido);
                             return TRUE;
                         }
                         WebKitCredential* c = webkit_credential_new(
                             resposta.credenciais.usuario.c_str(), resposta.credenciais.senha.c_str(),
                             WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
                         webkit_authentication_request_authenticate(pedido, c);
                         webkit_credential_free(c);
                         return TRUE;
                     }),
                     this);
    g_signal_connect(vista_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer dados) {
                         static_cast<WebviewGtk*>(dados)->ao_ser_destruida();
                     }),
                     this);
}

WebviewGtk::~WebviewGtk() { desligar_processo(); }

void WebviewGtk::ao_ser_destruida() {
    if (!vista_) return;
    desligar_processo();
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(vista_), this);
    g_signal_handlers_disconnect_by_data(vista_, this);
    vista_ = nullptr;
    const std::string rotulo = rotulo_;
    dona_.webview_destruida(rotulo);  // may release this object: nothing after it
}

// Applies from the next document on, not to the page already loaded; for that one there is
// executar_script(). Unlike the scripts added in nova_vista(), it also runs in inner frames.
Resultado<void> WebviewGtk::adicionar_script_de_inicio(const std::string& script) {
    if (!vista_) return erro("webview fechada");
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(vista_),
                                           script_de_inicio(script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES));
    return sucesso();
}

void WebviewGtk::executar_script(const std::string& script) {
    if (!vista_) return;
    // Sent without a callback, so neither the result nor a script error comes back to the caller.
    webkit_web_view_evaluate_javascript(vista_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

// One body for every call: WebKit compiles it once, and the page runs its promise continuations
// at the end of the call rather than on a later turn of its event loop, as it does for an
// evaluated script.
void WebviewGtk::chamar(const ChamadaNaPagina& chamada) {
    if (!vista_) return;
    // A GVariant string is UTF-8 up to its first NUL: any other text goes as one script.
    for (const auto& [nome, valor] : chamada.argumentos)
        if (!g_utf8_validate(valor.data(), static_cast<gssize>(valor.size()), nullptr))
            return executar_script(como_script(chamada));
    GVariantBuilder argumentos;
    g_variant_builder_init(&argumentos, G_VARIANT_TYPE_VARDICT);
    for (const auto& [nome, valor] : chamada.argumentos)
        g_variant_builder_add(&argumentos, "{sv}", nome.c_str(), g_variant_new_string(valor.c_str()));
    webkit_web_view_call_async_javascript_function(vista_, chamada.corpo.data(),
                                                   static_cast<gssize>(chamada.corpo.size()),
                                                   g_variant_builder_end(&argumentos), nullptr, nullptr, nullptr,
                                                   nullptr, nullptr);
}

// This handler gets only messages that carried the secret, already without it; receber_mensagem()
// makes the split.
Resultado<void> WebviewGtk::ao_receber_mensagem(std::function<void(const std::string&)> tratador) {
    if (!vista_) return erro("webview fechada");
    ao_receber = std::move(tratador);
    return sucesso();
}

Resultado<void> WebviewGtk::ao_pedir_autenticacao(
    std::function<RespostaDeAutenticacao(const PedidoDeAutenticacao&)> t) {
    if (!vista_) return erro("webview fechada");
    ao_autenticar = std::move(t);
    return sucesso();
}

// A view that fills the window is shown or hidden directly, since aplicar_visibilidade() leaves it
// alone. For the others the wish is only noted, and a view with an empty rectangle stays hidden
// until it gets a real one.
void WebviewGtk::mostrar() {
    mostrada_ = true;
    if (preenche_a_janela_ && vista_) gtk_widget_show(GTK_WIDGET(vista_));
    aplicar_visibilidade();
}

void WebviewGtk::esconder() {
    mostrada_ = false;
    if (preenche_a_janela_ && vista_) gtk_widget_hide(GTK_WIDGET(vista_));
    aplicar_visibilidade();
}

void WebviewGtk::focar() {
    // A hidden view never takes the keyboard.
    if (vista_ && gtk_widget_get_visible(GTK_WIDGET(vista_))) gtk_widget_grab_focus(GTK_WIDGET(vista_));
}

void WebviewGtk::posicionar(const Retangulo& r) {
    if (!vista_ || preenche_a_janela_) return;  // that one is sized by the window
    GtkWidget* widget = GTK_WIDGET(vista_);
    // Fractions are cut and negatives become 0: x = 12.9 gives 12, x = -5 gives 0. GTK accepts no
    // negative margins, and a size request of -1 would mean the natural size instead of none.
    gtk_widget_set_margin_start(widget, std::max(0, static_cast<int>(r.x)));
    gtk_widget_set_margin_top(widget, std::max(0, static_cast<int>(r.y)));
    gtk_widget_set_size_request(widget, std::max(0, static_cast<int>(r.largura)),
                                std::max(0, static_cast<int>(r.altura)));
    // An overlay child never gets less than its natural size, and its overlay window takes the
    // clicks even when empty: an empty rectangle hides the view, keeping the layout's own choice.
    area_vazia_ = r.largura < 1 || r.altura < 1;
    aplicar_visibilidade();
}

// The one place where the views laid over the page are shown or hidden, so the wish and the empty
// area cannot undo each other.
void WebviewGtk::aplicar_visibilidade() {
    if (!vista_ || preenche_a_janela_) return;
    GtkWidget* widget = GTK_WIDGET(vista_);
    if (mostrada_ && !area_vazia_) {
        gtk_widget_show(widget);
        return;
    }
    // A view leaving the screen with the keyboard hands it to the window's own page (a dialog
    // the page just opened over the area, its sign-in), never to nobody.
    const bool tinha_o_foco = gtk_widget_has_focus(widget);
    // The focus was read before this line because a hidden widget loses it, and the question would
    // then always answer no.
    gtk_widget_hide(widget);
    GtkWidget* camadas = gtk_widget_get_parent(widget);
    // Views that did not have the focus leave it where it is, so hiding one does not pull the
    // keyboard from another. Without a main page in the window, nothing is focused.
    if (tinha_o_foco && camadas && GTK_IS_BIN(camadas))
        if (GtkWidget* pagina = gtk_bin_get_child(GTK_BIN(camadas))) gtk_widget_grab_focus(pagina);
}

void WebviewGtk::fechar() {
    if (vista_) gtk_widget_destroy(GTK_WIDGET(vista_));
    // The view's web context goes with its widget; its files are free from the next turn of the
    // loop on.
    if (auto liberado = std::exchange(ao_liberar_perfil_, nullptr)) dona_.no_fio_da_ui(std::move(liberado));
}

void WebviewGtk::ao_liberar_perfil(std::function<void()> liberado) {
    ao_liberar_perfil_ = std::move(liberado);
    if (!vista_) fechar();
}

std::string WebviewGtk::origem() const {
    // The committed document's: a page still loading has not replaced the one that asks.
    if (!vista_ || endereco_confirmado_.empty()) return {};
    const std::string& texto = endereco_confirmado_;
    const auto esquema = texto.find("://");
    if (esquema == std::string::npos) return {};
    const auto fim = texto.find_first_of("/?#", esquema + 3);
    return texto.substr(0, fim);
}

}  // namespace miru::plataforma::gtk
