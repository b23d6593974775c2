#pragma once
// The application manifest compiled into the program: identity, updater configuration.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace miru::manifesto {

inline constexpr std::string_view kNomeDoProduto = "MIRU Cliente";
std::string_view versao();  // from the build ("0.1.0")
inline constexpr std::string_view kIdDoApp = "br.com.miru.cliente";
inline constexpr std::string_view kDescricao =
    "MIRU \u2014 cliente desktop (WhatsApp Web real em WebView2)";
inline constexpr std::string_view kNomeDoPacote = "miru-cliente-desktop";

// The `updater` entry: endpoints, pubkey, windows.installMode, _comentario.
nlohmann::json configuracao_do_atualizador();
// The minisign public key (Base64 of the two-line key file), set at build time.
std::string_view chave_publica_de_atualizacao();

}  // namespace miru::manifesto
