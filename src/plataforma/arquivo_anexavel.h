#pragma once
// A file that only grows, readable by the user only: the log file and the crash report. The
// operating system's own way (arquivo_anexavel_posix.cpp, arquivo_anexavel_win32.cpp). Any thread.
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "comum/resultado.h"

namespace miru::plataforma {

// A folder made (with its parents) when missing; on POSIX mode 0700. An existing one is kept.
Resultado<void> criar_pasta_privada(const std::filesystem::path& pasta);

// Opens `arquivo` for appending, creating it owner-only (0600) when missing; a descriptor that
// child processes do not inherit. A symbolic link is not followed.
Resultado<int> abrir_para_anexar(const std::filesystem::path& arquivo);
// Writes all of `texto` at the end of the file.
Resultado<void> anexar(int descritor, std::string_view texto);
// The file's current size.
Resultado<std::uintmax_t> tamanho_do_arquivo(int descritor);
void fechar_arquivo(int descritor);

}  // namespace miru::plataforma
