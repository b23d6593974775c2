// The network and sleep watch: GLib's network monitor for network changes, logind's
// PrepareForSleep signal on the system bus for the machine waking up.
#include <gio/gio.h>

#include "comum/log.h"
#include "plataforma/gtk/plataforma_gtk.h"

namespace miru::plataforma::gtk {

namespace {
// Changes come in bursts (addresses, routes, each interface): one notice once things are calm.
constexpr guint kCalmaMs = 500;
}  // namespace

// Holds what must be undone when the watch ends. The GLib callbacks receive it as a bare pointer,
// so the destructor has to cut each of them off.
struct PlataformaGtk::VigiaDeRede {
    std::function<void()> aviso;
    gulong sinal_do_monitor = 0;
    GDBusConnection* barramento = nullptr;
    guint assinatura = 0;
    guint espera = 0;

    ~VigiaDeRede() {
        if (espera) g_source_remove(espera);
        if (sinal_do_monitor) g_signal_handler_disconnect(g_network_monitor_get_default(), sinal_do_monitor);
        if (barramento) {
            if (assinatura) g_dbus_connection_signal_unsubscribe(barramento, assinatura);
            g_object_unref(barramento);
        }
    }

    // Each change restarts the wait. Changes at 0, 400 and 900 ms give a single notice at about
    // 1900 ms; changes that never pause for a second keep putting it off.
    void mudou() {
        if (espera) g_source_remove(espera);
        espera = g_timeout_add(
            kCalmaMs,
            [](gpointer dados) -> gboolean {
                auto* vigia = static_cast<VigiaDeRede*>(dados);
                // Cleared before the notice, since returning G_SOURCE_REMOVE ends this timer. A
                // leftover id would make the next mudou(), or the destructor, remove a source that
                // no longer exists.
                vigia->espera = 0;
                if (vigia->aviso) vigia->aviso();
                return G_SOURCE_REMOVE;
            },
            this);
    }
};

void PlataformaGtk::ao_mudar_de_rede_ou_despertar(std::function<void()> aviso) {
    // A later call only swaps the callback; connecting again would make each change count twice.
    if (vigia_de_rede_) {
        vigia_de_rede_->aviso = std::move(aviso);
        return;
    }
    vigia_de_rede_ = std::make_shared<VigiaDeRede>();
    VigiaDeRede* vigia = vigia_de_rede_.get();
    vigia->aviso = std::move(aviso);

    vigia->sinal_do_monitor = g_signal_connect(
        g_network_monitor_get_default(), "network-changed",
        G_CALLBACK(+[](GNetworkMonitor*, gboolean, gpointer dados) { static_cast<VigiaDeRede*>(dados)->mudou(); }),
        vigia);

    // The system bus may be missing (a container, a session without logind): then only network
    // changes are seen.
    g_bus_get(
        G_BUS_TYPE_SYSTEM, nullptr,
        [](GObject*, GAsyncResult* resultado, gpointer dados) {
            // Takes back the weak pointer allocated for this call, so every return below frees it.
            auto fraca = std::unique_ptr<std::weak_ptr<VigiaDeRede>>(static_cast<std::weak_ptr<VigiaDeRede>*>(dados));
            GError* falha = nullptr;
            GDBusConnection* barramento = g_bus_get_finish(resultado, &falha);
            if (!barramento) {
                registrar("[miru] sem o barramento do sistema; a volta da suspensao nao sera percebida: " +
                          std::string(falha ? falha->message : "?"));
                g_clear_error(&falha);
                return;
            }
            // The bus may answer after the watch is gone. The connection is then released here, as
            // nobody else would hold it.
            auto vigia = fraca->lock();
            if (!vigia) {
                g_object_unref(barramento);
                return;
            }
            vigia->barramento = barramento;
            vigia->assinatura = g_dbus_connection_signal_subscribe(
                barramento, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parametros,
                   gpointer v) {
                    // Starts as TRUE so that a signal of an unexpected shape counts as going to
                    // sleep and is ignored. logind sends true before the sleep and false after it.
                    gboolean indo_dormir = TRUE;
                    if (g_variant_is_of_type(parametros, G_VARIANT_TYPE("(b)")))
                        g_variant_get(parametros, "(b)", &indo_dormir);
                    if (!indo_dormir) static_cast<VigiaDeRede*>(v)->mudou();  // woke up
                },
                vigia.get(), nullptr);
        },
        new std::weak_ptr<VigiaDeRede>(vigia_de_rede_));
}

}  // namespace miru::plataforma::gtk
