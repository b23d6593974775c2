#pragma once
// Origins of web addresses, as the account boundary compares them.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "comum/endereco.h"

namespace miru::webview {

// "scheme://host[:port]" of the address as every address is read (comum/endereco.h: lower
// case, a port by its value and without the scheme's default, no user information, IPv6 in its
// short form); a blob: address has the origin of the address it wraps, and "\" ends the
// authority as a browser reads it. nullopt for an opaque address (about:, data:, file:,
// mailto: …), one without a host, and one that is not a valid address (a browser would not load
// it): no origin is ever the same as another.
std::optional<std::string> origem_de(std::string_view endereco);

// Both addresses have an origin and it is the same.
bool mesma_origem(std::string_view endereco, std::string_view outro);

// A file: address for a local path (what the default file manager opens).
std::string endereco_de_arquivo(const std::filesystem::path& caminho);

}  // namespace miru::webview
