#pragma once
// Origins of web addresses, as the account boundary compares them.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace miru::webview {

// "scheme://host[:port]", lower case, without a default port (80 for http/ws, 443 for
// https/wss) and without user information; a blob: address has the origin of the address it
// wraps. nullopt for an opaque address (about:, data:, file:, mailto: …) or one without a host.
std::optional<std::string> origem_de(std::string_view endereco);

// Both addresses have an origin and it is the same.
bool mesma_origem(std::string_view endereco, std::string_view outro);

// The scheme in lower case ("" when the text has none).
std::string esquema_de(std::string_view endereco);

// A file: address for a local path (what the default file manager opens).
std::string endereco_de_arquivo(const std::filesystem::path& caminho);

}  // namespace miru::webview
