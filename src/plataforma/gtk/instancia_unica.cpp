// One client per user and data folder (two clients on different data folders share nothing, so
// they may run side by side: that is how tests run in parallel). The socket and its checks are
// plataforma/posix/instancia; here the first process listens on the GLib main loop.
#include <glib-unix.h>

#include "plataforma/gtk/plataforma_gtk.h"
#include "plataforma/posix/instancia.h"

namespace miru::plataforma::gtk {

Resultado<bool> PlataformaGtk::instancia_unica(const std::string& id_do_app,
                                               std::function<void()> segunda_partida) {
    const auto dados = pasta_de_dados(id_do_app);
    const auto pasta = dados.value_or(pasta_temporaria());
    auto reserva = posix::reservar_instancia(id_do_app, posix::resumo_do_nome(pasta.string()), dados);
    if (!reserva) return erro(reserva.erro());
    if (!reserva->primeira) return false;
    instancia_ = std::make_unique<posix::InstanciaUnica>(std::move(*reserva->primeira));
    segunda_partida_ = std::move(segunda_partida);
    if (instancia_->soquete() >= 0) {
        g_unix_fd_add(instancia_->soquete(), G_IO_IN,
                      [](gint, GIOCondition, gpointer dados) -> gboolean {
                          auto* eu = static_cast<PlataformaGtk*>(dados);
                          if (eu->instancia_->aceitar_segunda_partida() && eu->segunda_partida_)
                              eu->segunda_partida_();
                          return G_SOURCE_CONTINUE;
                      },
                      this);
    }
    return true;
}

}  // namespace miru::plataforma::gtk
