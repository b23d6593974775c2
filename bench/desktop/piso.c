// The floor of the desktop benchmarks: a bare GTK + WebKitGTK program that does the client's
// jobs with nothing of ours in the way.
//
//   bench-desktop-piso pagina [PASTA]
//       A 1280x800 window whose webview loads miru://app/index.html, served from PASTA (default:
//       the shell page's build, the same files the client embeds), with the client's fallbacks.
//   bench-desktop-piso contas CANAL PAGINA PASTA [--motor]
//       A WebSocket client of CANAL (http:// address). A command {"tipo":"comando","metodo":
//       "abrirSessao","contaId":X} opens X's webview on PAGINA with its own data manager under
//       PASTA/X, laid over the window as the client lays its accounts, and once the page has
//       loaded sends {"contaId":X,"status":"ATIVA","tipo":"status"}. Any other command is
//       evaluated in X's page, which posts {"tipo":"resposta","comandoId":...} back at once
//       through a script message handler; that text goes back on the channel as it is.
//       With --motor, every account page also gets the client's document-start script, composed
//       from the page engine's build that the client embeds, and a command runs the client's own
//       command wrapper (one body called with the command as data), whose page reply ("miru:canal-resposta") goes back as it is: the
//       client's pages without the client.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gtk/gtk.h>
#include <json-glib/json-glib.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

// Both modes use this window. Destroying it ends gtk_main, after which the mode's function goes on
// to release what it holds.
static GtkWidget* nova_janela(void) {
    GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(janela), "piso");
    gtk_window_set_default_size(GTK_WINDOW(janela), 1280, 800);
    g_signal_connect(janela, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    return janela;
}

// The caller owns the returned manager. For PASTA/X the data goes to PASTA/X/dados and the cache
// to PASTA/X/cache; abrir builds its cookie path with the same "dados", so the two must change
// together.
static WebKitWebsiteDataManager* gerente_em(const char* pasta) {
    g_autofree char* dados = g_build_filename(pasta, "dados", NULL);
    g_autofree char* cache = g_build_filename(pasta, "cache", NULL);
    return webkit_website_data_manager_new("base-data-directory", dados, "base-cache-directory", cache,
                                           NULL);
}

// ---- pagina ----

static const char* pasta_da_pagina = MIRU_DIST_UI;

// Compares the end of the name, with case, so the table's order doesn't matter: "a.json" doesn't
// end in ".js", nor "a.woff2" in ".woff". An unlisted ending is served as plain bytes.
static const char* tipo_de(const char* caminho) {
    static const char* const tipos[][2] = {
        {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},   {".json", "application/json"},
        {".svg", "image/svg+xml"},             {".png", "image/png"},
        {".ico", "image/x-icon"},              {".woff2", "font/woff2"},
        {".woff", "font/woff"},                {".otf", "font/otf"},
        {".ttf", "font/ttf"},                  {".txt", "text/plain; charset=utf-8"},
    };
    for (size_t i = 0; i < G_N_ELEMENTS(tipos); i++)
        if (g_str_has_suffix(caminho, tipos[i][0])) return tipos[i][1];
    return "application/octet-stream";
}

static void servir(WebKitURISchemeRequest* pedido, gpointer dados) {
    (void)dados;
    const char* caminho = webkit_uri_scheme_request_get_path(pedido);
    if (!caminho || !*caminho) caminho = "/";
    g_autofree char* com_html = g_strconcat(caminho, ".html", NULL);
    g_autofree char* com_indice = g_build_filename(caminho, "index.html", NULL);
    const char* tentativas[] = {caminho, com_html, com_indice, "/index.html"};
    for (size_t i = 0; i < G_N_ELEMENTS(tentativas); i++) {
        // Skips a candidate with ".." anywhere in it. A request for "/../x" loses its first three
        // candidates this way and gets /index.html; a file named "a..b.js" is passed over too.
        if (strstr(tentativas[i], "..")) continue;
        g_autofree char* arquivo = g_build_filename(pasta_da_pagina, tentativas[i], NULL);
        char* conteudo = NULL;
        gsize tamanho = 0;
        // The root "/" is a folder and fails the first test. On either failure no buffer was
        // handed over, so there is nothing to free before the next candidate.
        if (!g_file_test(arquivo, G_FILE_TEST_IS_REGULAR) ||
            !g_file_get_contents(arquivo, &conteudo, &tamanho, NULL))
            continue;
        // The stream takes over the buffer and releases it with g_free. The request keeps its own
        // reference to the stream, so ours is dropped right after.
        GInputStream* fluxo = g_memory_input_stream_new_from_data(conteudo, (gssize)tamanho, g_free);
        // The type comes from the candidate that was found, not from the path asked for: "/config"
        // served from /config.html is sent as text/html.
        webkit_uri_scheme_request_finish(pedido, fluxo, (gint64)tamanho, tipo_de(tentativas[i]));
        g_object_unref(fluxo);
        return;
    }
    // A scheme request must be finished one way or the other, or the page would wait on it for
    // good.
    GError* falta = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "nao encontrado");
    webkit_uri_scheme_request_finish_error(pedido, falta);
    g_error_free(falta);
}

static int pagina(int argc, char** argv) {
    if (argc > 2) pasta_da_pagina = argv[2];
    // A fixed folder under the user's data directory, so the profile and cache of one run are
    // there for the next.
    g_autofree char* base = g_build_filename(g_get_user_data_dir(), "piso", NULL);
    WebKitWebsiteDataManager* gerente = gerente_em(base);
    WebKitWebContext* contexto = webkit_web_context_new_with_website_data_manager(gerente);
    g_object_unref(gerente);
    WebKitSecurityManager* seguranca = webkit_web_context_get_security_manager(contexto);
    // The scheme's properties and its handler are set on the context before the view loads
    // anything, because the first load already depends on them.
    webkit_security_manager_register_uri_scheme_as_secure(seguranca, "miru");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(seguranca, "miru");
    webkit_web_context_register_uri_scheme(contexto, "miru", servir, NULL, NULL);

    GtkWidget* janela = nova_janela();
    // The context can be given to a view only at construction, hence g_object_new with the
    // property.
    GtkWidget* vista = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto, NULL));
    gtk_container_add(GTK_CONTAINER(janela), vista);
    gtk_widget_show_all(janela);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vista), "miru://app/index.html");
    gtk_main();
    g_object_unref(contexto);
    return 0;
}

// ---- contas ----

static GtkWidget* camadas;
// The table owns its keys but not the views, which belong to the overlay. Entries are never
// removed, so an opened account keeps its view until the program ends.
static GHashTable* vistas;  // account id -> WebKitWebView*
// NULL until ao_conectar succeeds; enviar checks for that.
static SoupWebsocketConnection* canal;
static const char* endereco_da_pagina;
static const char* pasta_das_contas;
// Also serves as the mode switch: while it is NULL, abrir injects nothing and ao_receber uses the
// bare reply script.
static char* script_de_inicio;  // with --motor only

// What the client injects into an account page: its window.chrome.webview over a script message
// handler, then bridge, WA-JS (top-level document only), dispatcher and event bridge.
static const char kCalco[] =
    "window.chrome = window.chrome || {};\n"
    "window.chrome.webview = { postMessage: function (m) { window.webkit.messageHandlers.piso.postMessage(m); } };\n";

// Returns text the caller frees. An unreadable file ends the program with status 2, so callers
// need no NULL check.
static char* ler_motor(const char* pasta, const char* nome) {
    g_autofree char* caminho = g_build_filename(pasta, nome, NULL);
    char* texto = NULL;
    if (!g_file_get_contents(caminho, &texto, NULL, NULL)) {
        fprintf(stderr, "piso: falta %s\n", caminho);
        exit(2);
    }
    return texto;
}

// The result is injected into all frames, which is why the WA-JS part needs its own test for the
// top one. The line break before the closing brace keeps a line comment at the end of that file
// from swallowing the brace.
static void compor_script_de_inicio(const char* motor) {
    g_autofree char* ponte = ler_motor(motor, "ponte.js");
    g_autofree char* wa = ler_motor(motor, "wa-js.js");
    g_autofree char* despachante = ler_motor(motor, "despachante.js");
    g_autofree char* eventos = ler_motor(motor, "ligar-eventos.js");
    script_de_inicio = g_strconcat(ponte, "\nif (window.top === window) {\n", wa, "\n}\n", despachante, "\n",
                                   eventos, "\n", NULL);
}

// Text sent while the channel is absent or not open is dropped, not queued.
static void enviar(const char* texto) {
    if (canal && soup_websocket_connection_get_state(canal) == SOUP_WEBSOCKET_STATE_OPEN)
        soup_websocket_connection_send_text(canal, texto);
}

// The way back from page to channel: each string a page posts is forwarded unchanged, and values
// of other types are ignored.
static void ao_postar(WebKitUserContentManager* conteudo, WebKitJavascriptResult* resultado, gpointer dados) {
    (void)conteudo;
    (void)dados;
    JSCValue* valor = webkit_javascript_result_get_js_value(resultado);
    if (!jsc_value_is_string(valor)) return;
    g_autofree char* texto = jsc_value_to_string(valor);
    enviar(texto);
}

// Runs for each finished load, so a page that reloads reports ATIVA again. The account id in dados
// is the copy made in abrir.
static void ao_carregar(WebKitWebView* vista, WebKitLoadEvent evento, gpointer dados) {
    (void)vista;
    if (evento != WEBKIT_LOAD_FINISHED) return;
    // The builder escapes the account id, which a plain string concatenation would not.
    JsonBuilder* b = json_builder_new();
    json_builder_begin_object(b);
    json_builder_set_member_name(b, "contaId");
    json_builder_add_string_value(b, (const char*)dados);
    json_builder_set_member_name(b, "status");
    json_builder_add_string_value(b, "ATIVA");
    json_builder_set_member_name(b, "tipo");
    json_builder_add_string_value(b, "status");
    json_builder_end_object(b);
    JsonNode* raiz = json_builder_get_root(b);
    g_autofree char* texto = json_to_string(raiz, FALSE);
    json_node_unref(raiz);
    g_object_unref(b);
    enviar(texto);
}

// Runs in each frame before the page's own scripts; the NULL lists put no limit on addresses. The
// manager keeps its own reference to the script.
static void adicionar_script(WebKitUserContentManager* conteudo, const char* fonte) {
    WebKitUserScript* script = webkit_user_script_new(fonte, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
    webkit_user_content_manager_add_script(conteudo, script);
    webkit_user_script_unref(script);
}

// Shows one account at a time: hides all views, then shows the known one or builds a new one.
// Opening a known account neither reloads its page nor sends its status again.
static void abrir(const char* conta) {
    GHashTableIter it;
    gpointer chave, valor;
    g_hash_table_iter_init(&it, vistas);
    while (g_hash_table_iter_next(&it, &chave, &valor)) gtk_widget_hide(GTK_WIDGET(valor));
    WebKitWebView* existente = g_hash_table_lookup(vistas, conta);
    if (existente) {
        gtk_widget_show(GTK_WIDGET(existente));
        return;
    }
    g_autofree char* pasta = g_build_filename(pasta_das_contas, conta, NULL);
    WebKitWebsiteDataManager* gerente = gerente_em(pasta);
    // Each account gets a context of its own, so cookies and storage aren't shared between
    // accounts.
    WebKitWebContext* contexto = webkit_web_context_new_with_website_data_manager(gerente);
    g_object_unref(gerente);
    // A profile keeps its cookies, or no login would survive a restart.
    g_autofree char* cookies = g_build_filename(pasta, "dados", "cookies.sqlite", NULL);
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(contexto), cookies,
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    WebKitUserContentManager* conteudo = webkit_user_content_manager_new();
    // Connected before the handler is registered, so no message can arrive unheard. The name after
    // "::" must match the registered one and the messageHandlers.piso that the scripts use.
    g_signal_connect(conteudo, "script-message-received::piso", G_CALLBACK(ao_postar), NULL);
    webkit_user_content_manager_register_script_message_handler(conteudo, "piso");
    // Scripts run in the order added, and the shim goes first so that window.chrome.webview exists
    // before the engine's code runs.
    if (script_de_inicio) {
        adicionar_script(conteudo, kCalco);
        adicionar_script(conteudo, script_de_inicio);
    }
    GtkWidget* vista = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto,
                                               "user-content-manager", conteudo, NULL));
    g_object_unref(conteudo);
    g_object_unref(contexto);
    // Where the client lays an account by default: the conversation area of its shell.
    gtk_widget_set_halign(vista, GTK_ALIGN_START);
    gtk_widget_set_valign(vista, GTK_ALIGN_START);
    // 240 + 1040 = 1280 and 48 + 752 = 800, so the view reaches the bottom right corner of the
    // default window.
    gtk_widget_set_margin_start(vista, 240);
    gtk_widget_set_margin_top(vista, 48);
    gtk_widget_set_size_request(vista, 1040, 752);
    gtk_overlay_add_overlay(GTK_OVERLAY(camadas), vista);
    gtk_widget_show(vista);
    // The id needs its own copy because conta points into the command's parser, which is freed
    // when ao_receber returns. The copy is freed when the signal is disconnected.
    g_signal_connect_data(vista, "load-changed", G_CALLBACK(ao_carregar), g_strdup(conta),
                          (GClosureNotify)(void (*)(void))g_free, 0);
    g_hash_table_insert(vistas, g_strdup(conta), vista);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vista), endereco_da_pagina);
}

// A missing payload becomes an empty object, so the script still has a valid argument there. The
// caller frees the text.
static char* como_json(JsonNode* no) {
    return no ? json_to_string(no, FALSE) : g_strdup("{}");
}

// The client's command wrapper: one body, called with the command's id, method and arguments
// JSON text as data.
static const char kCorpo[] =
    "Promise.resolve().then(function(){return window.miruCanal.despachar(metodo,JSON.parse(carga));}).then(function(r){window.chrome.webview.postMessage(JSON.stringify({tipo:'miru:canal-resposta',"
    "dados:{id:id,resultado:(r===undefined?null:r)}}));}).catch(function(e){window.chrome.webview."
    "postMessage(JSON.stringify({tipo:'miru:canal-resposta',dados:{id:id,resultado:{ok:false,erro:{codigo:"
    "'DESCONHECIDO',detalhe:String(e)}}}}));});";

static void ao_receber(SoupWebsocketConnection* conexao, gint tipo, GBytes* mensagem, gpointer dados) {
    (void)conexao;
    (void)tipo;
    (void)dados;
    gsize tamanho = 0;
    const char* bytes = g_bytes_get_data(mensagem, &tamanho);
    g_autofree char* texto = g_strndup(bytes, tamanho);
    JsonParser* leitor = json_parser_new();
    if (json_parser_load_from_data(leitor, texto, (gssize)tamanho, NULL) &&
        JSON_NODE_HOLDS_OBJECT(json_parser_get_root(leitor))) {
        JsonObject* comando = json_node_get_object(json_parser_get_root(leitor));
        const char* metodo = json_object_get_string_member_with_default(comando, "metodo", "");
        const char* conta = json_object_get_string_member_with_default(comando, "contaId", "");
        WebKitWebView* vista = g_hash_table_lookup(vistas, conta);
        if (strcmp(metodo, "abrirSessao") == 0) {
            abrir(conta);
        } else if (vista) {
            if (script_de_inicio) {
                JsonNode* carga = json_object_has_member(comando, "carga") ? json_object_get_member(comando, "carga") : NULL;
                g_autofree char* carga_json = como_json(carga);
                GVariantBuilder b;
                g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
                g_variant_builder_add(&b, "{sv}", "id",
                                      g_variant_new_string(json_object_get_string_member_with_default(comando, "comandoId", "")));
                g_variant_builder_add(&b, "{sv}", "metodo", g_variant_new_string(metodo));
                g_variant_builder_add(&b, "{sv}", "carga", g_variant_new_string(carga_json));
                webkit_web_view_call_async_javascript_function(vista, kCorpo, -1, g_variant_builder_end(&b), NULL, NULL,
                                                               NULL, NULL, NULL);
            } else {
                // Bare, the command as it came (JSON is a JavaScript literal) goes into the page and
                // straight back.
                g_autofree char* script = g_strconcat("(function(c){window.webkit.messageHandlers.piso.postMessage("
                                                      "JSON.stringify({tipo:'resposta',comandoId:c.comandoId,"
                                                      "resultado:null}));})(",
                                                      texto, ");", NULL);
                webkit_web_view_evaluate_javascript(vista, script, -1, NULL, NULL, NULL, NULL, NULL);
            }
        }
    }
    g_object_unref(leitor);
}

static void ao_conectar(GObject* sessao, GAsyncResult* resultado, gpointer dados) {
    (void)dados;
    GError* falha = NULL;
    // The finished call hands over a reference to the connection, which contas releases after the
    // main loop.
    canal = soup_session_websocket_connect_finish(SOUP_SESSION(sessao), resultado, &falha);
    if (!canal) {
        fprintf(stderr, "piso: canal: %s\n", falha->message);
        g_error_free(falha);
        gtk_main_quit();
        return;
    }
    // 0 lifts libsoup's limit on incoming message size, so a large command doesn't close the
    // connection.
    soup_websocket_connection_set_max_incoming_payload_size(canal, 0);
    g_signal_connect(canal, "message", G_CALLBACK(ao_receber), NULL);
    // The other side ends the run by closing the channel.
    g_signal_connect(canal, "closed", G_CALLBACK(gtk_main_quit), NULL);
}

static int contas(int argc, char** argv) {
    // The program name, the mode and three values make 5 arguments; a sixth is accepted only when
    // it is --motor.
    if (argc != 5 && !(argc == 6 && strcmp(argv[5], "--motor") == 0)) {
        fprintf(stderr, "uso: %s contas CANAL PAGINA PASTA [--motor]\n", argv[0]);
        return 2;
    }
    endereco_da_pagina = argv[3];
    pasta_das_contas = argv[4];
    // Done before the window is made, so a missing engine file stops the program early.
    if (argc == 6) compor_script_de_inicio(MIRU_DIST_MOTOR);
    vistas = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, NULL);
    GtkWidget* janela = nova_janela();
    camadas = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(janela), camadas);
    gtk_widget_show_all(janela);

    SoupSession* sessao = soup_session_new();
    SoupMessage* pedido = soup_message_new("GET", argv[2]);
    // libsoup returns NULL for an address it can't parse.
    if (!pedido) {
        fprintf(stderr, "piso: endereco do canal invalido: %s\n", argv[2]);
        return 2;
    }
    // Only starts the connection; ao_conectar runs from gtk_main, so its gtk_main_quit has a loop
    // to end.
    soup_session_websocket_connect_async(sessao, pedido, NULL, NULL, G_PRIORITY_DEFAULT, NULL, ao_conectar,
                                         NULL);
    g_object_unref(pedido);
    gtk_main();
    // Still NULL when the connection failed or the window was closed first.
    if (canal) g_object_unref(canal);
    g_object_unref(sessao);
    g_free(script_de_inicio);
    return 0;
}

int main(int argc, char** argv) {
    // Takes GTK's own options out of argv first, so the argument counts below see only ours.
    gtk_init(&argc, &argv);
    if (argc >= 2 && strcmp(argv[1], "pagina") == 0) return pagina(argc, argv);
    if (argc >= 2 && strcmp(argv[1], "contas") == 0) return contas(argc, argv);
    fprintf(stderr, "uso: %s pagina [PASTA] | contas CANAL PAGINA PASTA [--motor]\n", argv[0]);
    return 2;
}
