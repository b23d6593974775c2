#include "plataforma/gtk/plataforma_gtk.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "atualizacao/instalacao.h"
#include "comum/log.h"
#include "plataforma/criar.h"
#include "plataforma/posix/instancia.h"
#include "plataforma/posix/pastas.h"

namespace miru::plataforma {

Resultado<std::unique_ptr<Plataforma>> criar_plataforma(int& argc, char**& argv) {
    // Everything this process and its browser processes create is the user's alone: WebKit keeps
    // an account's WhatsApp Web keys in its storage files.
    ::umask(077);
    gtk::fixar_piso_tls_do_processo();
    if (!gtk_init_check(&argc, &argv)) return erro("nao foi possivel abrir a tela (DISPLAY)");
    gtk::cursor_sem_piscar();
    auto plataforma = std::make_unique<gtk::PlataformaGtk>("br.com.miru.cliente");
    // Private before anything is written into it.
    if (auto pasta = plataforma->pasta_de_dados("br.com.miru.cliente"))
        if (auto privada = posix::tornar_privada(*pasta); !privada) registrar("[miru] " + privada.erro());
    return std::unique_ptr<Plataforma>(std::move(plataforma));
}

}  // namespace miru::plataforma

namespace miru::plataforma::gtk {

PlataformaGtk::PlataformaGtk(std::string id_do_app) : id_do_app_(std::move(id_do_app)) {}

PlataformaGtk::~PlataformaGtk() {
    aceitando_ = false;
    instancia_.reset();
    if (!pasta_temporaria_.empty()) {
        std::error_code ignorado;
        std::filesystem::remove_all(pasta_temporaria_, ignorado);
    }
    if (contexto_do_app_) g_object_unref(contexto_do_app_);
    if (sessao_do_backend_) {
        soup_session_abort(sessao_do_backend_);
        g_object_unref(sessao_do_backend_);
    }
}

// Returns false when the task was refused and will not run, so the caller must then release
// whatever the task was to release. The copy on the heap is deleted by the source's destroy
// function, after the single run or if the source is removed without running.
bool PlataformaGtk::no_fio_da_ui(std::function<void()> tarefa) {
    if (!aceitando_) return false;
    auto* copia = new std::function<void()>(std::move(tarefa));
    // An idle source is always queued, even from the UI thread itself: work posted by a command
    // runs after the command returns.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer dados) -> gboolean {
            (*static_cast<std::function<void()>*>(dados))();
            return G_SOURCE_REMOVE;
        },
        copia, [](gpointer dados) { delete static_cast<std::function<void()>*>(dados); });
    return true;
}

// Until a server is set, atender_esquema answers 404.
void PlataformaGtk::servir_paginas(std::function<void(const PedidoDePagina&, Responder)> servidor) {
    servidor_ = std::move(servidor);
}

// Until a handler is set, each well-formed command is answered as not found.
void PlataformaGtk::ao_invocar(std::function<Resultado<json>(const Invocacao&)> tratador) {
    tratador_ = std::move(tratador);
}

Resultado<std::shared_ptr<Janela>> PlataformaGtk::criar_janela(const OpcoesJanela& opcoes) {
    if (janelas_.contains(opcoes.rotulo))
        return erro("janela ja existe: " + opcoes.rotulo);
    GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(janela), opcoes.titulo.c_str());
    gtk_window_set_default_size(GTK_WINDOW(janela), static_cast<int>(opcoes.largura),
                                static_cast<int>(opcoes.altura));
    GdkGeometry minimo{};
    minimo.min_width = static_cast<int>(opcoes.largura_minima);
    minimo.min_height = static_cast<int>(opcoes.altura_minima);
    gtk_window_set_geometry_hints(GTK_WINDOW(janela), nullptr, &minimo, GDK_HINT_MIN_SIZE);
    gtk_widget_set_name(janela, opcoes.rotulo.c_str());
    ligar_teclado(janela);
    GtkWidget* camadas = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(janela), camadas);
    gtk_widget_show(camadas);

    auto registro = std::make_shared<JanelaGtk>(*this, opcoes.rotulo, janela, camadas);
    janelas_[opcoes.rotulo] = registro;
    g_signal_connect(janela, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer dados) {
                         static_cast<JanelaGtk*>(dados)->ao_ser_destruida();
                     }),
                     registro.get());
    return std::shared_ptr<Janela>(registro);
}

std::shared_ptr<Janela> PlataformaGtk::janela(const std::string& rotulo) {
    auto it = janelas_.find(rotulo);
    return it == janelas_.end() ? nullptr : it->second;
}

std::shared_ptr<Webview> PlataformaGtk::webview(const std::string& rotulo) {
    auto it = webviews_.find(rotulo);
    return it == webviews_.end() ? nullptr : it->second;
}

void PlataformaGtk::janela_destruida(const std::string& rotulo) {
    janelas_.erase(rotulo);
    // The process ends when its last window closes; the tray alone does not keep it.
    if (janelas_.empty() && rodando_) gtk_main_quit();
}

void PlataformaGtk::webview_destruida(const std::string& rotulo) { webviews_.erase(rotulo); }

void PlataformaGtk::emitir(const std::string& evento, const json& carga) {
    const std::string script =
        "window.__miruHostEntregar && window.__miruHostEntregar(" +
        json(evento).dump(-1, ' ', true, json::error_handler_t::replace) + "," +
        carga.dump(-1, ' ', true, json::error_handler_t::replace) + ");";
    // Only to documents of the app itself: a view whose page is anything else gets no event.
    for (auto& [_, wv] : webviews_)
        if (wv->do_app() && wv->origem() == kOrigemDoApp) wv->executar_script(script);
}

std::optional<std::filesystem::path> PlataformaGtk::pasta_de_dados(const std::string& id) {
    const char* base = g_get_user_data_dir();
    if (base == nullptr || *base == '\0') return std::nullopt;
    return std::filesystem::path(base) / id;
}

// XDG data is this machine's own already (roaming profiles are a Windows thing).
std::optional<std::filesystem::path> PlataformaGtk::pasta_local(const std::string& id) { return pasta_de_dados(id); }

// Never a predictable name in a folder others can write to: the user's runtime folder, or a new
// folder made with mkdtemp in the system's temporary folder. Empty when neither can be made.
std::filesystem::path PlataformaGtk::pasta_temporaria() {
    std::call_once(pasta_temporaria_feita_, [this] {
        const auto base = posix::pasta_de_execucao(id_do_app_).value_or(g_get_tmp_dir());
        auto feita = posix::nova_pasta_privada(base, "miru-cliente-");
        if (feita) pasta_temporaria_ = std::move(*feita);
        else registrar("[miru] sem pasta temporaria: " + feita.erro());
    });
    return pasta_temporaria_;
}

// A Debian package needs the administrator: it waits in the data folder until the seller asks
// for it from the notice.
Resultado<PassoDaVendedora> PlataformaGtk::instalar_atualizacao(const PacoteDeAtualizacao& pacote) {
    auto dados = pasta_de_dados(id_do_app_);
    if (!dados) return erro("sem pasta de dados para guardar o pacote");
    return atualizacao::preparar_instalacao(*dados / "atualizacao", pacote);
}

Resultado<void> PlataformaGtk::pode_instalar_atualizacao() {
    std::error_code ec;
    const auto executavel = std::filesystem::read_symlink("/proc/self/exe", ec);
    const char* caminho = std::getenv("PATH");
    return atualizacao::pode_instalar_pacote(executavel, atualizacao::kExecutavelDoPacote, caminho ? caminho : "");
}

std::string PlataformaGtk::motor_web() {
    return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
           std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version());
}

int PlataformaGtk::executar() {
    // With no window there would be no last one to close and end the loop, so it is not entered.
    if (janelas_.empty()) return codigo_;
    rodando_ = true;
    gtk_main();
    rodando_ = false;
    aceitando_ = false;
    return codigo_;
}

// The code is stored first, because executar returns it after the loop ends.
void PlataformaGtk::sair(int codigo) {
    codigo_ = codigo;
    if (rodando_) gtk_main_quit();
}

JanelaGtk::JanelaGtk(PlataformaGtk& dona, std::string rotulo, GtkWidget* janela, GtkWidget* camadas)
    : dona_(dona), rotulo_(std::move(rotulo)), janela_(janela), camadas_(camadas) {}

void JanelaGtk::mostrar() {
    if (janela_) gtk_widget_show(janela_);
}

void JanelaGtk::focar() {
    if (!janela_) return;
    // Focusing must not un-minimise: a minimised window is left as it is.
    GdkWindow* nativa = gtk_widget_get_window(janela_);
    // A window not yet realised has no GdkWindow and goes on to the present call, which also shows
    // it.
    if (nativa && (gdk_window_get_state(nativa) & GDK_WINDOW_STATE_ICONIFIED)) return;
    gtk_window_present_with_time(GTK_WINDOW(janela_), GDK_CURRENT_TIME);
}

// Destroying the widget emits "destroy", which runs ao_ser_destruida before this returns; a second
// call then finds janela_ null and does nothing.
void JanelaGtk::destruir() {
    if (janela_) gtk_widget_destroy(janela_);
}

void JanelaGtk::ao_ser_destruida() {
    // The pointers are cleared first, so whoever still holds this object sees it as destroyed and
    // its methods stop touching the widget.
    janela_ = nullptr;
    camadas_ = nullptr;
    // The label is copied because erasing the map entry may free rotulo_ while it is still in use
    // as the key.
    const std::string rotulo = rotulo_;
    dona_.janela_destruida(rotulo);  // may release this object: nothing after it
}

}  // namespace miru::plataforma::gtk
