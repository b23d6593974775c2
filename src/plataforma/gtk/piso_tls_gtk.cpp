#include "plataforma/gtk/plataforma_gtk.h"

#include <glib.h>

#include "rede/piso_tls.h"

namespace miru::plataforma::gtk {

namespace {

// GnuTLS's names for the floor of rede/piso_tls.h: no SSL 3.0, TLS 1.0 or 1.1, and the medium
// profile, whose smallest keys are 2048-bit RSA, DSA and DH and 224-bit EC.
constexpr const char* kPrioridadeDoPiso = "NORMAL:-VERS-SSL3.0:-VERS-TLS1.0:-VERS-TLS1.1:%PROFILE_MEDIUM";
static_assert(rede::kBitsMinimosRsa == 2048 && rede::kBitsMinimosEc == 224,
              "the floor changed: change the GnuTLS profile above with it");

}  // namespace

void fixar_piso_tls_do_processo() {
    // glib-networking reads it once, at its first TLS connection, here and in every process
    // WebKit starts (they inherit the environment): the page's session and the account views'
    // network processes keep the host's floor. A value from outside could lower it, so it is
    // replaced.
    g_setenv("G_TLS_GNUTLS_PRIORITY", kPrioridadeDoPiso, TRUE);
}

}  // namespace miru::plataforma::gtk
