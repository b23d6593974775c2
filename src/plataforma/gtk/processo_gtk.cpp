// The page's web process: its end (crash, memory limit, ended by the host) and whether it still
// answers. WebKit's own `is-web-process-responsive` only changes when the UI process waits on the
// page for something, which an idle account never does, so a small script goes out every
// kSondagem and a page that has not answered it by the next one counts as not answering, silent
// since that probe went out.
#include "plataforma/gtk/plataforma_gtk.h"

namespace miru::plataforma::gtk {

namespace {
constexpr guint kSondagemEmSegundos = 5;

struct Sonda {
    std::weak_ptr<bool> viva;
    WebviewGtk* webview;
};
}  // namespace

void WebviewGtk::ligar_processo() {
    g_signal_connect(vista_, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason razao, gpointer dados) {
                         auto* eu = static_cast<WebviewGtk*>(dados);
                         eu->sondando_ = false;
                         eu->sem_resposta_ = false;
                         EventoDoProcesso evento;
                         evento.mudanca = MudancaDoProcesso::terminou;
                         switch (razao) {
                             case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: evento.fim = FimDoProcesso::memoria; break;
                             case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: evento.fim = FimDoProcesso::encerrado; break;
                             case WEBKIT_WEB_PROCESS_CRASHED: evento.fim = FimDoProcesso::falha; break;
                         }
                         eu->avisar_processo(evento);
                     }),
                     this);
    g_signal_connect(vista_, "notify::is-web-process-responsive",
                     G_CALLBACK(+[](GObject* vista, GParamSpec*, gpointer dados) {
                         auto* eu = static_cast<WebviewGtk*>(dados);
                         eu->mudar_resposta(webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(vista)));
                     }),
                     this);
}

void WebviewGtk::desligar_processo() {
    if (sonda_ != 0) g_source_remove(std::exchange(sonda_, 0));
    viva_.reset();
}

Resultado<void> WebviewGtk::ao_mudar_processo(std::function<void(const EventoDoProcesso&)> tratador) {
    if (!vista_) return erro("webview fechada");
    ao_mudar_processo_ = std::move(tratador);
    if (sonda_ == 0)
        sonda_ = g_timeout_add_seconds(kSondagemEmSegundos, +[](gpointer dados) -> gboolean {
            static_cast<WebviewGtk*>(dados)->sondar();
            return G_SOURCE_CONTINUE;
        }, this);
    return sucesso();
}

void WebviewGtk::sondar() {
    if (!vista_) return;
    if (sondando_) {
        mudar_resposta(false, std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - sonda_enviada_));
        return;
    }
    sondando_ = true;
    sonda_enviada_ = std::chrono::steady_clock::now();
    webkit_web_view_evaluate_javascript(
        vista_, "0", -1, nullptr, nullptr, nullptr,
        +[](GObject* vista, GAsyncResult* resultado, gpointer dados) {
            std::unique_ptr<Sonda> sonda(static_cast<Sonda*>(dados));
            GError* falha = nullptr;
            if (JSCValue* valor = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(vista), resultado, &falha))
                g_object_unref(valor);
            g_clear_error(&falha);
            if (sonda->viva.expired()) return;
            // An answer, or an error from a process that went away: either way nothing waits.
            sonda->webview->sondando_ = false;
            sonda->webview->mudar_resposta(true);
        },
        new Sonda{viva_, this});
}

void WebviewGtk::mudar_resposta(bool respondendo, std::chrono::milliseconds calada_ha) {
    if (respondendo == !sem_resposta_) return;
    // WebKit may call it answering while our probe still waits: the probe decides.
    if (respondendo && sondando_) return;
    sem_resposta_ = !respondendo;
    avisar_processo({respondendo ? MudancaDoProcesso::respondendo : MudancaDoProcesso::sem_resposta, {}, calada_ha});
}

void WebviewGtk::avisar_processo(const EventoDoProcesso& evento) {
    if (ao_mudar_processo_) ao_mudar_processo_(evento);
}

void WebviewGtk::recarregar() {
    if (vista_) webkit_web_view_reload(vista_);
}

void WebviewGtk::encerrar_processo() {
    if (vista_) webkit_web_view_terminate_web_process(vista_);
}

}  // namespace miru::plataforma::gtk
