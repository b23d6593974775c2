#pragma once
// Replacing a small file whole or not at all, readable by the user only: the operating system's
// own way of doing it (arquivo_atomico_posix.cpp, arquivo_atomico_win32.cpp). Any thread.
#include <filesystem>
#include <string_view>

#include "comum/resultado.h"

namespace miru::plataforma {

// Writes `conteudo` to a new file beside `arquivo`, flushes it to disk and renames it over
// `arquivo`. On failure `arquivo` keeps its old content and no temporary file is left; the
// error names the step ("escrever: ...").
Resultado<void> escrever_atomico(const std::filesystem::path& arquivo, std::string_view conteudo);

// Creates `arquivo` empty, only when nothing of that name exists: true when created here, false
// when the name is taken; an error for any other failure. An existing file is never opened.
Resultado<bool> criar_arquivo_novo(const std::filesystem::path& arquivo);

}  // namespace miru::plataforma
