// What keeps the numbers in sight outside the page: an account page's title (its unread count),
// the window's title and the tray's tooltip and menu, changed while the client runs.
#include <libayatana-appindicator/app-indicator.h>

#include "plataforma/gtk/plataforma_gtk.h"

namespace miru::plataforma::gtk {

Resultado<void> WebviewGtk::ao_mudar_titulo(std::function<void(const std::string&)> tratador) {
    if (!vista_) return erro("webview fechada");
    const bool ligado = static_cast<bool>(ao_mudar_titulo_);
    ao_mudar_titulo_ = std::move(tratador);
    if (ligado) return sucesso();
    // Disconnected with the view's other handlers when it goes away (they share `this`).
    g_signal_connect(vista_, "notify::title", G_CALLBACK(+[](WebKitWebView* vista, GParamSpec*, gpointer dados) {
                         auto* eu = static_cast<WebviewGtk*>(dados);
                         if (!eu->ao_mudar_titulo_) return;
                         const char* titulo = webkit_web_view_get_title(vista);
                         auto tratador = eu->ao_mudar_titulo_;  // the handler may close this view
                         tratador(titulo ? titulo : "");
                     }),
                     this);
    return sucesso();
}

void JanelaGtk::definir_titulo(const std::string& titulo) {
    if (janela_) gtk_window_set_title(GTK_WINDOW(janela_), titulo.c_str());
}

GtkWidget* PlataformaGtk::menu_da_bandeja(const std::vector<ItemDeMenu>& itens) {
    // A reference of our own (the floating one sunk): the indicator keeps its own and releases
    // it when the menu is replaced, which must not free a menu we still destroy.
    GtkWidget* menu = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
    for (const auto& item : itens) {
        GtkWidget* entrada = item.id.empty() && item.texto.empty()
                                 ? gtk_separator_menu_item_new()
                                 : gtk_menu_item_new_with_label(item.texto.c_str());
        if (item.id.empty()) {
            gtk_widget_set_sensitive(entrada, FALSE);  // a heading or a separator: nothing to choose
        } else {
            g_object_set_data_full(G_OBJECT(entrada), "miru-id", g_strdup(item.id.c_str()), g_free);
            g_signal_connect(entrada, "activate", G_CALLBACK(+[](GtkMenuItem* entrada, gpointer dados) {
                                 auto* eu = static_cast<PlataformaGtk*>(dados);
                                 auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(entrada), "miru-id"));
                                 if (id && eu->bandeja_ && eu->bandeja_->opcoes.ao_escolher)
                                     eu->bandeja_->opcoes.ao_escolher(id);
                             }),
                             this);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), entrada);
        gtk_widget_show(entrada);
    }
    return menu;
}

Resultado<void> PlataformaGtk::atualizar_bandeja(const std::string& dica, const std::vector<ItemDeMenu>& itens) {
    if (!bandeja_) return erro("a bandeja ainda nao existe");
    bandeja_->opcoes.dica = dica;
    bandeja_->opcoes.itens = itens;
    app_indicator_set_title(bandeja_->indicador, dica.c_str());
    // Indicators show no tooltip: the same text heads the menu, where the seller looks.
    std::vector<ItemDeMenu> com_resumo{{"", dica}};
    com_resumo.insert(com_resumo.end(), itens.begin(), itens.end());
    GtkWidget* antigo = bandeja_->menu;
    bandeja_->menu = menu_da_bandeja(com_resumo);
    // The indicator drops its reference to the old menu here; ours keeps it alive until it is
    // destroyed and released below.
    app_indicator_set_menu(bandeja_->indicador, GTK_MENU(bandeja_->menu));
    if (antigo) {
        gtk_widget_destroy(antigo);
        g_object_unref(antigo);
    }
    return sucesso();
}

GtkMenu* PlataformaGtk::menu_publicado() const {
    return bandeja_ && bandeja_->indicador ? app_indicator_get_menu(bandeja_->indicador) : nullptr;
}

}  // namespace miru::plataforma::gtk
