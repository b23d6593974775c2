#pragma once
// An account's view as it is made: the labels that are never an account's, the rectangle it may
// be given, the browser arguments of a proxy and the options it is created with.
#include <filesystem>
#include <optional>
#include <string>

#include "casca/estado_casca.h"
#include "plataforma/plataforma.h"
#include "webview/politica.h"

namespace miru::casca {

// The labels of the app's own webviews are never account ids: a tab command or a backend command
// must not reach the shell page or the login page through them.
bool rotulo_do_app(const std::string& id);

// The conversation area as the toolkit can place it (whole pixels in a window of bounded size).
plataforma::Retangulo retangulo_da_area(const AreaConversa& area);

// Browser arguments of the account webviews when a proxy is in use.
std::string argumentos_com_proxy(const std::string& proxy);

// The options of an account's view on `url`, over the conversation area, under the account
// views' policy with `acoes`.
plataforma::OpcoesWebview opcoes_da_vista(const std::string& conta, const std::string& url,
                                          const std::filesystem::path& pasta_de_perfil,
                                          const std::optional<std::string>& argumentos_do_navegador,
                                          const AreaConversa& area, webview::AcoesDaConta acoes);

}  // namespace miru::casca
