// The start-up probe, preloaded (LD_PRELOAD) into the client and into the floor alike, so that
// both are timed by the same code at the same events. It wraps webkit_web_view_load_uri: the
// first load of an address that begins with MIRU_SONDA_URI gets watched, and these lines are
// appended to the file MIRU_SONDA_ARQUIVO, each with CLOCK_MONOTONIC in nanoseconds (the clock
// of Python's time.monotonic_ns):
//   pedida N     the program asked for the page
//   carregada N  WebKit's load-finished for it
//   montada N    the page's script put the first element into #raiz (its first render), as
//                reported to the program through a script message handler
//
// With MIRU_SONDA_COMANDOS (a file), it also times each command's trip through the program, at
// calls both programs make on the way: the channel's socket read that brought the command (the
// first read to carry a "comando" names the channel's socket), the script handed to WebKit, the
// page message taken from WebKit in the program, and the next write on the channel's socket. One
// line per command, written after its reply went out:
//   ID lido N avaliado N mensagem N escrito N
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/uio.h>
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
static char* arquivo_dos_comandos;

__attribute__((constructor)) static void iniciar(void) {
    const char* a = getenv("MIRU_SONDA_ARQUIVO");
    const char* p = getenv("MIRU_SONDA_URI");
    if (a && *a && p && *p) {
        arquivo = strdup(a);
        prefixo = strdup(p);
    }
    const char* c = getenv("MIRU_SONDA_COMANDOS");
    if (c && *c) arquivo_dos_comandos = strdup(c);
    // The page processes that WebKit starts are not probed.
    unsetenv("LD_PRELOAD");
}

static long long agora(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + (long long)t.tv_nsec;
}

static void acrescentar(const char* caminho, const char* linha, size_t n) {
    const int fd = open(caminho, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (write(fd, linha, n) != (ssize_t)n) perror("sonda");
    close(fd);
}

static void anotar(const char* evento) {
    char linha[96];
    const int n = snprintf(linha, sizeof linha, "%s %lld\n", evento, agora());
    acrescentar(arquivo, linha, (size_t)n);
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

// ---- a command's trip ----

// One command at a time: the bench sends the next only after the reply came. The channel's
// socket is known from the first read that carries a command.
static pthread_mutex_t trava_do_comando = PTHREAD_MUTEX_INITIALIZER;
static int soquete_do_canal = -1;
static char comando_id[128];
static long long lido, avaliado, mensagem;

static void ao_ler(int fd, const void* dados, ssize_t n) {
    if (!arquivo_dos_comandos || n <= 0) return;
    if (soquete_do_canal >= 0 && fd != soquete_do_canal) return;
    const char* inicio = memmem(dados, (size_t)n, "\"comandoId\":\"", 13);
    if (!inicio || !memmem(dados, (size_t)n, "\"comando\"", 9)) return;
    const long long t = agora();
    inicio += 13;
    const char* fim = memchr(inicio, '"', (size_t)((const char*)dados + n - inicio));
    if (!fim || fim - inicio >= (ssize_t)sizeof comando_id) return;
    pthread_mutex_lock(&trava_do_comando);
    soquete_do_canal = fd;
    memcpy(comando_id, inicio, (size_t)(fim - inicio));
    comando_id[fim - inicio] = 0;
    lido = t;
    avaliado = mensagem = 0;
    pthread_mutex_unlock(&trava_do_comando);
}

static void ao_escrever(int fd) {
    if (!arquivo_dos_comandos || fd != soquete_do_canal) return;
    const long long t = agora();
    char linha[256];
    int n = 0;
    pthread_mutex_lock(&trava_do_comando);
    if (lido && avaliado && mensagem) {
        n = snprintf(linha, sizeof linha, "%s lido %lld avaliado %lld mensagem %lld escrito %lld\n", comando_id,
                     lido, avaliado, mensagem, t);
        lido = 0;
    }
    pthread_mutex_unlock(&trava_do_comando);
    if (n > 0) acrescentar(arquivo_dos_comandos, linha, (size_t)n);
}

#define REAL(nome)                      \
    static __typeof__(&nome) real_##nome; \
    if (!real_##nome) real_##nome = (__typeof__(&nome))dlsym(RTLD_NEXT, #nome)

ssize_t recv(int fd, void* dados, size_t tamanho, int opcoes) {
    REAL(recv);
    const ssize_t n = real_recv(fd, dados, tamanho, opcoes);
    const int e = errno;
    ao_ler(fd, dados, n);
    errno = e;
    return n;
}

ssize_t read(int fd, void* dados, size_t tamanho) {
    REAL(read);
    const ssize_t n = real_read(fd, dados, tamanho);
    const int e = errno;
    ao_ler(fd, dados, n);
    errno = e;
    return n;
}

ssize_t recvmsg(int fd, struct msghdr* m, int opcoes) {
    REAL(recvmsg);
    const ssize_t n = real_recvmsg(fd, m, opcoes);
    const int e = errno;
    if (n > 0 && m->msg_iovlen > 0) ao_ler(fd, m->msg_iov[0].iov_base, n < (ssize_t)m->msg_iov[0].iov_len ? n : (ssize_t)m->msg_iov[0].iov_len);
    errno = e;
    return n;
}

ssize_t send(int fd, const void* dados, size_t tamanho, int opcoes) {
    REAL(send);
    const ssize_t n = real_send(fd, dados, tamanho, opcoes);
    const int e = errno;
    ao_escrever(fd);
    errno = e;
    return n;
}

ssize_t sendmsg(int fd, const struct msghdr* m, int opcoes) {
    REAL(sendmsg);
    const ssize_t n = real_sendmsg(fd, m, opcoes);
    const int e = errno;
    ao_escrever(fd);
    errno = e;
    return n;
}

ssize_t write(int fd, const void* dados, size_t tamanho) {
    REAL(write);
    const ssize_t n = real_write(fd, dados, tamanho);
    const int e = errno;
    ao_escrever(fd);
    errno = e;
    return n;
}

ssize_t writev(int fd, const struct iovec* v, int quantos) {
    REAL(writev);
    const ssize_t n = real_writev(fd, v, quantos);
    const int e = errno;
    ao_escrever(fd);
    errno = e;
    return n;
}

// Scripts of a command only (the client's name its dispatcher, the bare floor's the command
// itself): the liveness probe's "0" and the like are not timed.
void webkit_web_view_evaluate_javascript(WebKitWebView* vista, const char* script, gssize tamanho,
                                         const char* mundo, const char* origem, GCancellable* cancelar,
                                         GAsyncReadyCallback pronto, gpointer dados) {
    static void (*real)(WebKitWebView*, const char*, gssize, const char*, const char*, GCancellable*,
                        GAsyncReadyCallback, gpointer);
    if (!real) real = (void (*)(WebKitWebView*, const char*, gssize, const char*, const char*, GCancellable*,
                                GAsyncReadyCallback, gpointer))dlsym(RTLD_NEXT, "webkit_web_view_evaluate_javascript");
    if (arquivo_dos_comandos && script && (strstr(script, "despachar") || strstr(script, "comandoId"))) {
        const long long t = agora();
        pthread_mutex_lock(&trava_do_comando);
        if (lido && !avaliado) avaliado = t;
        pthread_mutex_unlock(&trava_do_comando);
    }
    real(vista, script, tamanho, mundo, origem, cancelar, pronto, dados);
}

void webkit_web_view_call_async_javascript_function(WebKitWebView* vista, const char* corpo, gssize tamanho,
                                                    GVariant* argumentos, const char* mundo, const char* origem,
                                                    GCancellable* cancelar, GAsyncReadyCallback pronto,
                                                    gpointer dados) {
    static __typeof__(&webkit_web_view_call_async_javascript_function) real;
    if (!real)
        real = (__typeof__(&webkit_web_view_call_async_javascript_function))dlsym(
            RTLD_NEXT, "webkit_web_view_call_async_javascript_function");
    if (arquivo_dos_comandos && corpo && strstr(corpo, "despachar")) {
        const long long t = agora();
        pthread_mutex_lock(&trava_do_comando);
        if (lido && !avaliado) avaliado = t;
        pthread_mutex_unlock(&trava_do_comando);
    }
    real(vista, corpo, tamanho, argumentos, mundo, origem, cancelar, pronto, dados);
}

// Both programs take a page message's text from WebKit through this call, first thing in their
// handler.
JSCValue* webkit_javascript_result_get_js_value(WebKitJavascriptResult* resultado) {
    static JSCValue* (*real)(WebKitJavascriptResult*);
    if (!real) real = (JSCValue * (*)(WebKitJavascriptResult*)) dlsym(RTLD_NEXT, "webkit_javascript_result_get_js_value");
    if (arquivo_dos_comandos) {
        const long long t = agora();
        pthread_mutex_lock(&trava_do_comando);
        if (avaliado && !mensagem) mensagem = t;
        pthread_mutex_unlock(&trava_do_comando);
    }
    return real(resultado);
}
