#pragma once
// The Windows install step of an update: the package is the client's installer.
#include <filesystem>
#include <string_view>

#include "comum/resultado.h"

namespace miru::plataforma::win32 {

// Refuses a package that is not a Windows executable (a signed file of another kind, e.g. a
// Linux AppImage published under the wrong target).
Resultado<void> conferir_formato_windows(std::string_view pacote);

// Writes the installer to a new file of the user's own temporary folder (a name nobody else has,
// created by us alone) and starts it in passive mode: its progress shown, no question asked.
// Returns the file it started.
Resultado<std::filesystem::path> iniciar_instalador(std::string_view pacote, const std::filesystem::path& pasta);

// The installer's argument for passive mode (installer/miru-cliente.nsi reads it).
inline constexpr const wchar_t* kArgumentoPassivo = L"/PASSIVO";

}  // namespace miru::plataforma::win32
