// Tray icon (StatusNotifier through ayatana-appindicator, which falls back to an XEmbed icon) and
// desktop notifications (libnotify).
#include <libayatana-appindicator/app-indicator.h>
#include <libnotify/notify.h>
#include <unistd.h>

#include "comum/log.h"
#include "comum/marcacao.h"
#include "plataforma/gtk/plataforma_gtk.h"
#include "plataforma/posix/pastas.h"

namespace miru::plataforma::gtk {

namespace {

// Decodes the PNG from memory and sets it as the default icon, which GTK gives to windows without
// an icon of their own. The stream reads png's own bytes without copying them, so it has to be
// released before png goes away. Bytes that do not decode leave the default icon as it was.
void definir_icone_padrao(const std::string& png) {
    GInputStream* fluxo = g_memory_input_stream_new_from_data(png.data(), static_cast<gssize>(png.size()), nullptr);
    if (GdkPixbuf* imagem = gdk_pixbuf_new_from_stream(fluxo, nullptr, nullptr)) {
        gtk_window_set_default_icon(imagem);
        g_object_unref(imagem);
    }
    g_object_unref(fluxo);
}

// Asked at every notification (they are few): the server may be replaced while the client runs.
bool servidor_le_marcacao() {
    GList* capacidades = notify_get_server_caps();
    bool le = false;
    for (GList* c = capacidades; c; c = c->next)
        le = le || g_strcmp0(static_cast<const char*>(c->data), "body-markup") == 0;
    g_list_free_full(capacidades, g_free);
    return le;
}

}  // namespace

Resultado<void> PlataformaGtk::criar_bandeja(const OpcoesBandeja& opcoes) {
    if (bandeja_) return erro("a bandeja ja existe");
    // The indicator takes icons by name from a folder: the icon is written, as a new file, to the
    // process's private one.
    const auto pasta = pasta_temporaria();
    if (pasta.empty()) return erro("nao foi possivel preparar o icone da bandeja");
    if (auto gravado = posix::gravar_arquivo_novo(pasta / "miru-bandeja.png", opcoes.icone_png); !gravado)
        return erro("nao foi possivel preparar o icone da bandeja: " + gravado.erro());
    definir_icone_padrao(opcoes.icone_png);

    auto bandeja = std::make_unique<Bandeja>();
    bandeja->opcoes = opcoes;
    bandeja->indicador =
        app_indicator_new_with_path(opcoes.id.c_str(), "miru-bandeja",
                                    APP_INDICATOR_CATEGORY_APPLICATION_STATUS, pasta.c_str());
    if (!bandeja->indicador) return erro("nao foi possivel criar o icone da bandeja");
    app_indicator_set_title(bandeja->indicador, opcoes.dica.c_str());
    app_indicator_set_status(bandeja->indicador, APP_INDICATOR_STATUS_ACTIVE);
    bandeja_ = std::move(bandeja);
    bandeja_->menu = menu_da_bandeja(opcoes.itens);
    app_indicator_set_menu(bandeja_->indicador, GTK_MENU(bandeja_->menu));
    return sucesso();
}

void PlataformaGtk::notificar(const std::string& titulo, const std::string& corpo,
                              std::function<void()> ao_clicar) {
    if (!notify_is_initted() && !notify_init("MIRU Cliente")) {
        registrar("[miru] notificacoes indisponiveis");
        return;
    }
    // A server that reads markup in bodies would take a customer's "<a href=…>" or "&" as its own:
    // there the body goes as escaped text (the title is never markup).
    const std::string texto = servidor_le_marcacao() ? escapar_marcacao(corpo) : corpo;
    NotifyNotification* aviso = notify_notification_new(titulo.c_str(), texto.c_str(), nullptr);
    if (ao_clicar) {
        // "default" is the action a notification server runs when the body itself is clicked.
        using Acao = std::function<void()>;
        notify_notification_add_action(
            aviso, "default", "Abrir",
            +[](NotifyNotification*, char*, gpointer dados) { (*static_cast<Acao*>(dados))(); },
            new Acao(std::move(ao_clicar)), +[](gpointer dados) { delete static_cast<Acao*>(dados); });
    }
    GError* falha = nullptr;
    if (!notify_notification_show(aviso, &falha)) {
        registrar("[miru] notificacao nao exibida: " + std::string(falha ? falha->message : "?"));
        g_clear_error(&falha);
        g_object_unref(aviso);
        return;
    }
    // Kept alive until the server closes it, so that its action can still arrive.
    g_signal_connect(aviso, "closed", G_CALLBACK(+[](NotifyNotification* n, gpointer) { g_object_unref(n); }),
                     nullptr);
}

}  // namespace miru::plataforma::gtk
