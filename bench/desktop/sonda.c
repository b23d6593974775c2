// The start-up probe, preloaded (LD_PRELOAD) into the client and into the floor alike, so that
// both are timed by the same code at the same events. It wraps webkit_web_view_load_uri: the
// first load of an address that begins with MIRU_SONDA_URI gets watched, and these lines are
// appended to the file MIRU_SONDA_ARQUIVO, each with CLOCK_MONOTONIC in nanoseconds (the clock
// of Python's time.monotonic_ns):
//   pedida N     the program asked for the page
//   carregada N  WebKit's load-finished for it
//   montada N    the page's script put the first element into #raiz (its first render), as
//                reported to the program through a script message handler
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <webkit2/webkit2.h>

static char* arquivo;
static char* prefixo;
static gboolean ligada;

__attribute__((constructor)) static void iniciar(void) {
    const char* a = getenv("MIRU_SONDA_ARQUIVO");
    const char* p = getenv("MIRU_SONDA_URI");
    if (a && *a && p && *p) {
        arquivo = strdup(a);
        prefixo = strdup(p);
    }
    // The page processes that WebKit starts are not probed.
    unsetenv("LD_PRELOAD");
}

static void anotar(const char* evento) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    char linha[96];
    const int n = snprintf(linha, sizeof linha, "%s %lld\n", evento,
                           (long long)t.tv_sec * 1000000000LL + (long long)t.tv_nsec);
    const int fd = open(arquivo, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (write(fd, linha, (size_t)n) != n) perror("sonda");
    close(fd);
}

static void ao_mudar(WebKitWebView* vista, WebKitLoadEvent evento, gpointer dados) {
    if (evento != WEBKIT_LOAD_FINISHED) return;
    anotar("carregada");
    g_signal_handlers_disconnect_by_func(vista, ao_mudar, dados);
}

static void ao_receber(WebKitUserContentManager* conteudo, WebKitJavascriptResult* resultado,
                       gpointer dados) {
    (void)resultado;
    anotar("montada");
    g_signal_handlers_disconnect_by_func(conteudo, ao_receber, dados);
}

// At document start: waits for #raiz to get its first child, then tells the program once.
static const char kScript[] =
    "(function () {\n"
    "  if (window.top !== window) return;\n"
    "  var observador = new MutationObserver(function () {\n"
    "    var raiz = document.getElementById('raiz');\n"
    "    if (!raiz || !raiz.firstChild) return;\n"
    "    observador.disconnect();\n"
    "    window.webkit.messageHandlers.miruSonda.postMessage('montada');\n"
    "  });\n"
    "  observador.observe(document, { childList: true, subtree: true });\n"
    "})();\n";

void webkit_web_view_load_uri(WebKitWebView* vista, const gchar* uri) {
    static void (*real)(WebKitWebView*, const gchar*);
    if (!real) real = (void (*)(WebKitWebView*, const gchar*))dlsym(RTLD_NEXT, "webkit_web_view_load_uri");
    if (arquivo && !ligada && uri && g_str_has_prefix(uri, prefixo)) {
        ligada = TRUE;
        g_signal_connect(vista, "load-changed", G_CALLBACK(ao_mudar), NULL);
        WebKitUserContentManager* conteudo = webkit_web_view_get_user_content_manager(vista);
        g_signal_connect(conteudo, "script-message-received::miruSonda", G_CALLBACK(ao_receber), NULL);
        webkit_user_content_manager_register_script_message_handler(conteudo, "miruSonda");
        WebKitUserScript* script =
            webkit_user_script_new(kScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
        webkit_user_content_manager_add_script(conteudo, script);
        webkit_user_script_unref(script);
        anotar("pedida");
    }
    real(vista, uri);
}
