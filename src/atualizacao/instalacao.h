#pragma once
// The package format on Linux and its install step: the package is the client's AppImage (one
// self-contained ELF executable); installing replaces the AppImage file the client runs from,
// atomically. The running process keeps its image, so the new version is used from the next
// start on.
#include <filesystem>
#include <string_view>

#include "comum/resultado.h"

namespace miru::atualizacao {

// Refuses a package that is not an ELF executable (a signed file of another kind, e.g. a
// Windows installer published under the wrong target).
Resultado<void> conferir_formato_linux(std::string_view pacote);

// Writes `pacote` next to `alvo` (same folder, so the rename is atomic), mode 0755, flushed to
// disk, then renamed over `alvo`. On failure `alvo` is untouched and no temporary file is left.
Resultado<void> substituir_executavel(const std::filesystem::path& alvo, std::string_view pacote);

// The whole install step of the Linux backend: the AppImage named by APPIMAGE (set by the
// AppImage runtime for the process it starts) is replaced by `pacote`. A client that does not
// run from an AppImage (a distribution package, a development build) is not updated.
Resultado<void> instalar_appimage(std::string_view pacote);

// Whether instalar_appimage could replace anything: the AppImage named by APPIMAGE exists and its
// folder is writable. Asked before a package is downloaded.
Resultado<std::filesystem::path> appimage_substituivel();

}  // namespace miru::atualizacao
