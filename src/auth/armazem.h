#pragma once
// The credential store: the files `token-canal` and `id-local` in the app data folder.
#include <filesystem>
#include <optional>
#include <string>

namespace miru::auth {

inline constexpr const char* kArquivoToken = "token-canal";
inline constexpr const char* kArquivoIdLocal = "id-local";

// A file's whole content when it exists and reads as UTF-8 text.
std::optional<std::string> ler_texto_utf8(const std::filesystem::path& arquivo);

// The trimmed, non-blank content of `token-canal`; nullopt without a folder or a usable file.
std::optional<std::string> ler_token_guardado(const std::optional<std::filesystem::path>& pasta);

// At start-up: MIRU_CLIENTE_TOKEN wins (and the file is not touched), else the stored token.
std::optional<std::string> escolher_token(const std::optional<std::filesystem::path>& pasta);

}  // namespace miru::auth
