// The window's keys before its pages: a window's own key handler runs ahead of the default one
// that hands the key to the focused webview, so a chord of the host's never reaches WhatsApp.
#include "plataforma/gtk/plataforma_gtk.h"

namespace miru::plataforma::gtk {

namespace {

// The key as TeclaPressionada names it, from the layout's unshifted symbol of the physical key
// (Ctrl+Shift+1 is "1", not "!"); the keypad by its own symbol (it depends on Num Lock).
std::string nome_da_tecla(GdkEventKey* evento) {
    guint simbolo = evento->keyval;
    if (simbolo < GDK_KEY_KP_Space || simbolo > GDK_KEY_KP_9) {
        guint base = 0;
        if (gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_display_get_default()),
                                                evento->hardware_keycode, GdkModifierType(0), evento->group,
                                                &base, nullptr, nullptr, nullptr))
            simbolo = base;
    }
    if (simbolo >= GDK_KEY_0 && simbolo <= GDK_KEY_9) return std::string(1, static_cast<char>('0' + simbolo - GDK_KEY_0));
    if (simbolo >= GDK_KEY_KP_0 && simbolo <= GDK_KEY_KP_9)
        return std::string(1, static_cast<char>('0' + simbolo - GDK_KEY_KP_0));
    if (simbolo >= GDK_KEY_a && simbolo <= GDK_KEY_z) return std::string(1, static_cast<char>('A' + simbolo - GDK_KEY_a));
    if (simbolo >= GDK_KEY_A && simbolo <= GDK_KEY_Z) return std::string(1, static_cast<char>('A' + simbolo - GDK_KEY_A));
    switch (simbolo) {
        case GDK_KEY_Tab:
        case GDK_KEY_ISO_Left_Tab:
        case GDK_KEY_KP_Tab: return "Tab";
        case GDK_KEY_Page_Down:
        case GDK_KEY_KP_Page_Down: return "PageDown";
        case GDK_KEY_Page_Up:
        case GDK_KEY_KP_Page_Up: return "PageUp";
        case GDK_KEY_F1: return "F1";
        case GDK_KEY_plus:
        case GDK_KEY_equal:
        case GDK_KEY_KP_Add: return "+";
        case GDK_KEY_minus:
        case GDK_KEY_KP_Subtract: return "-";
        case GDK_KEY_slash:
        case GDK_KEY_KP_Divide: return "/";
        default: return {};
    }
}

}  // namespace

void PlataformaGtk::ligar_teclado(GtkWidget* janela) {
    g_signal_connect(janela, "key-press-event", G_CALLBACK(+[](GtkWidget* w, GdkEventKey* evento, gpointer dados) -> gboolean {
                         auto* eu = static_cast<PlataformaGtk*>(dados);
                         if (!eu->ao_teclar_) return FALSE;
                         TeclaPressionada tecla;
                         tecla.tecla = nome_da_tecla(evento);
                         if (tecla.tecla.empty()) return FALSE;
                         const auto estado = evento->state;
                         tecla.ctrl = (estado & GDK_CONTROL_MASK) != 0;
                         tecla.shift = (estado & GDK_SHIFT_MASK) != 0;
                         tecla.alt = (estado & (GDK_MOD1_MASK | GDK_MOD5_MASK | GDK_SUPER_MASK | GDK_META_MASK)) != 0;
                         GtkWidget* foco = gtk_window_get_focus(GTK_WINDOW(w));
                         if (foco && WEBKIT_IS_WEB_VIEW(foco))
                             if (WebviewGtk* vista = eu->webview_da_vista(WEBKIT_WEB_VIEW(foco))) tecla.rotulo = vista->rotulo();
                         return eu->ao_teclar_(tecla) ? TRUE : FALSE;
                     }),
                     this);
}

void PlataformaGtk::ao_teclar(std::function<bool(const TeclaPressionada&)> tratador) {
    ao_teclar_ = std::move(tratador);
}

void WebviewGtk::definir_zoom(double fator) {
    if (vista_ && !do_app_) webkit_web_view_set_zoom_level(vista_, fator);
}

void WebviewGtk::silenciar(bool sem_som) {
    if (vista_) webkit_web_view_set_is_muted(vista_, sem_som);
}

}  // namespace miru::plataforma::gtk
