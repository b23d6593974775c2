#pragma once
// The credential store: the files `token-canal` and `id-local` in the app data folder. Both are
// written through a temporary file and an atomic rename, readable by the owner only: a failed
// write never leaves a truncated token behind, and other users never read it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "comum/resultado.h"

namespace miru::auth {

inline constexpr const char* kArquivoToken = "token-canal";
inline constexpr const char* kArquivoIdLocal = "id-local";

// A file's whole content when it exists and reads as UTF-8 text.
std::optional<std::string> ler_texto_utf8(const std::filesystem::path& arquivo);

// Replaces `arquivo` with exactly `conteudo` (mode 0600): temporary file in the same folder,
// flushed to disk, then renamed over the old one. The folder must exist.
Resultado<void> escrever_atomico(const std::filesystem::path& arquivo, std::string_view conteudo);

// The trimmed, non-blank content of `token-canal`; nullopt without a folder or a usable file.
std::optional<std::string> ler_token_guardado(const std::optional<std::filesystem::path>& pasta);

// At start-up: MIRU_CLIENTE_TOKEN wins (and the file is not touched), else the stored token.
struct TokenEscolhido {
    std::string token;
    bool do_ambiente = false;  // else from `token-canal`
};
std::optional<TokenEscolhido> escolher_token(const std::optional<std::filesystem::path>& pasta);

// After a successful login: the token exactly as the backend gave it. Logs its own failures.
void guardar_token(const std::optional<std::filesystem::path>& pasta, const std::string& token);

// Removes `token-canal` (the backend rejected the token). Missing file or folder: nothing to do.
Resultado<void> apagar_token_guardado(const std::optional<std::filesystem::path>& pasta);

// The local device id sent with every login: the trimmed content of `id-local`, else a new
// random UUID stored there (when storing fails, the new one serves this login only).
std::string obter_id_local(const std::optional<std::filesystem::path>& pasta);

// A random (version 4) UUID, 36 lower-case characters with hyphens.
std::string novo_uuid_v4();

}  // namespace miru::auth
