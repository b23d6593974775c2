// The text caret of every webview stays lit instead of blinking. WebKitGTK blinks it for as long
// as a field has the focus (it reads gtk-cursor-blink but not GTK's blink timeout), and under a
// software renderer every blink repaints the page: about 4 % of a core for a focused field left
// alone (the sign-in form, a WhatsApp composer). Switching the blink off at run time, after a
// while without input as GTK's own fields do, leaves WebKit's caret timer spinning at about half
// that cost until the caret moves, so it is off from the start.
#include "plataforma/gtk/plataforma_gtk.h"

namespace miru::plataforma::gtk {

void cursor_sem_piscar() {
    if (auto* ajustes = gtk_settings_get_default()) g_object_set(ajustes, "gtk-cursor-blink", FALSE, nullptr);
}

}  // namespace miru::plataforma::gtk
