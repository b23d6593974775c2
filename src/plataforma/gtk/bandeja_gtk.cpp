// Tray icon (StatusNotifier through ayatana-appindicator, which falls back to an XEmbed icon) and
// desktop notifications (libnotify).
#include <fstream>

#include <libayatana-appindicator/app-indicator.h>
#include <libnotify/notify.h>
#include <unistd.h>

#include "comum/log.h"
#include "plataforma/gtk/plataforma_gtk.h"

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

}  // namespace

// Builds the tray in a local Bandeja and stores it in bandeja_ as the last step, so an error
// return leaves bandeja_ empty and a later call can try again. Once it is set, a second call is
// refused and changes go through atualizar_bandeja.
Resultado<void> PlataformaGtk::criar_bandeja(const OpcoesBandeja& opcoes) {
    if (bandeja_) return erro("a bandeja ja existe");
    // The indicator takes icons by name from a folder: the icon is written to a private one.
    const auto pasta = pasta_temporaria() / ("miru-cliente-" + std::to_string(getuid())) / opcoes.id;
    std::error_code falha;
    std::filesystem::create_directories(pasta, falha);
    std::filesystem::permissions(pasta.parent_path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, falha);
    {
        // The inner block closes the file, and so flushes it, before the indicator is given its
        // folder. The indicator looks the icon up as "miru-bandeja", the file's name without its
        // extension, so the two names must change together.
        std::ofstream arquivo(pasta / "miru-bandeja.png", std::ios::binary | std::ios::trunc);
        arquivo << opcoes.icone_png;
        if (!arquivo) return erro("nao foi possivel preparar o icone da bandeja");
    }
    definir_icone_padrao(opcoes.icone_png);

    auto bandeja = std::make_unique<Bandeja>();
    bandeja->opcoes = opcoes;
    bandeja->indicador =
        app_indicator_new_with_path(opcoes.id.c_str(), "miru-bandeja",
                                    APP_INDICATOR_CATEGORY_APPLICATION_STATUS, pasta.c_str());
    if (!bandeja->indicador) return erro("nao foi possivel criar o icone da bandeja");
    app_indicator_set_title(bandeja->indicador, opcoes.dica.c_str());
    bandeja->menu = gtk_menu_new();
    for (const auto& item : opcoes.itens) {
        GtkWidget* entrada = gtk_menu_item_new_with_label(item.texto.c_str());
        bandeja->ids.push_back(std::make_unique<std::string>(item.id));
        g_object_set_data(G_OBJECT(entrada), "miru-id", bandeja->ids.back().get());
        // The handler receives the platform, not the local Bandeja, and finds ao_escolher through
        // bandeja_ at the moment of the click. The unary plus turns the lambda into the plain
        // function pointer that G_CALLBACK can cast.
        g_signal_connect(entrada, "activate", G_CALLBACK(+[](GtkMenuItem* entrada, gpointer dados) {
                             auto* eu = static_cast<PlataformaGtk*>(dados);
                             auto* id = static_cast<std::string*>(g_object_get_data(G_OBJECT(entrada), "miru-id"));
                             if (id && eu->bandeja_ && eu->bandeja_->opcoes.ao_escolher)
                                 eu->bandeja_->opcoes.ao_escolher(*id);
                         }),
                         this);
        gtk_menu_shell_append(GTK_MENU_SHELL(bandeja->menu), entrada);
        gtk_widget_show(entrada);
    }
    app_indicator_set_menu(bandeja->indicador, GTK_MENU(bandeja->menu));
    // A new indicator starts passive, which keeps it hidden, so it is made active once its title
    // and menu are in place.
    app_indicator_set_status(bandeja->indicador, APP_INDICATOR_STATUS_ACTIVE);
    bandeja_ = std::move(bandeja);
    return sucesso();
}

// Failures go to the log and not to the caller. libnotify is initialised by the first call that
// needs it, and a failed initialisation is tried again on the next call.
void PlataformaGtk::notificar(const std::string& titulo, const std::string& corpo,
                              std::function<void()> ao_clicar) {
    if (!notify_is_initted() && !notify_init("MIRU Cliente")) {
        registrar("[miru] notificacoes indisponiveis");
        return;
    }
    NotifyNotification* aviso = notify_notification_new(titulo.c_str(), corpo.c_str(), nullptr);
    if (ao_clicar) {
        // "default" is the action a notification server runs when the body itself is clicked.
        using Acao = std::function<void()>;
        // The callback moves to the heap because the click can come long after this method
        // returns. The notification owns that copy and deletes it through the last argument when
        // it drops the action.
        notify_notification_add_action(
            aviso, "default", "Abrir",
            +[](NotifyNotification*, char*, gpointer dados) { (*static_cast<Acao*>(dados))(); },
            new Acao(std::move(ao_clicar)), +[](gpointer dados) { delete static_cast<Acao*>(dados); });
    }
    GError* falha = nullptr;
    if (!notify_notification_show(aviso, &falha)) {
        registrar("[miru] notificacao nao exibida: " + std::string(falha ? falha->message : "?"));
        g_clear_error(&falha);
        // A notification that was not shown will send no "closed" signal, so its reference is
        // released here instead of in the handler below.
        g_object_unref(aviso);
        return;
    }
    // Kept alive until the server closes it, so that its action can still arrive.
    g_signal_connect(aviso, "closed", G_CALLBACK(+[](NotifyNotification* n, gpointer) { g_object_unref(n); }),
                     nullptr);
}

}  // namespace miru::plataforma::gtk
