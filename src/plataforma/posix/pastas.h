#pragma once
// Files and folders that must stay the user's own on a computer shared with other users: the
// data folder, the private runtime folder and the temporary files of the process.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "comum/resultado.h"

namespace miru::plataforma::posix {

// The data folder, private before anything is written into it: created 0700 (parents too) when
// missing; when found open to group or others, it and everything under it lose those rights
// (symbolic links are not followed), with one log line. True when it had to be narrowed.
Resultado<bool> tornar_privada(const std::filesystem::path& pasta);

// $XDG_RUNTIME_DIR/<nome>, 0700, when the runtime folder is usable: an absolute path to a folder
// of this user that no one else may enter. A <nome> that is not a folder of this user is refused.
std::optional<std::filesystem::path> pasta_de_execucao(const std::string& nome);

// A new folder, 0700, inside `base`, named `prefixo` plus six random characters.
Resultado<std::filesystem::path> nova_pasta_privada(const std::filesystem::path& base, const std::string& prefixo);

// Creates `arquivo` (0600) with `conteudo`. Refuses to follow a symbolic link or to reuse a file
// that is already there.
Resultado<void> gravar_arquivo_novo(const std::filesystem::path& arquivo, std::string_view conteudo);

// The widest permission bits found on `pasta` and everything under it (links not followed).
std::filesystem::perms permissoes_mais_abertas(const std::filesystem::path& pasta);

}  // namespace miru::plataforma::posix
