#pragma once
// The client's two windows and the way they come forward (UI thread).
#include "plataforma/plataforma.h"

namespace miru::janelas {

inline constexpr const char* kLogin = "login";
inline constexpr const char* kCasca = "casca";

// The login window: one webview on the login page, which the page files answer with the entry
// document.
Resultado<void> criar_login(plataforma::Plataforma& p);

// The shell window: a plain window whose interface webview fills it and follows its size; the
// account webviews are laid over it later.
Resultado<void> criar_casca(plataforma::Plataforma& p);

// Shows and focuses the shell window, else the login window; does not un-minimise.
void trazer_para_frente(plataforma::Plataforma& p);

}  // namespace miru::janelas
