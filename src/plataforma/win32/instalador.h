#pragma once
// The Windows install step of an update: the package is the client's installer. It replaces the
// running program, which Windows keeps locked while it runs, so a verified installer is kept in a
// private folder and run when the client ends (the seller quits) or at its next start, before any
// window; the process is never ended in the middle of the seller's work.
#include <filesystem>
#include <string_view>

#include "comum/resultado.h"

namespace miru::plataforma::win32 {

// Refuses a package that is not a Windows executable (a signed file of another kind, e.g. a
// Linux package published under the wrong target).
Resultado<void> conferir_formato_windows(std::string_view pacote);

// Keeps the installer in `pasta` (created when missing), replacing an older one kept there: written
// to a new file of its own, then renamed into place, so a half-written file is never run.
Resultado<void> guardar_instalador(std::string_view pacote, const std::filesystem::path& pasta);

// Starts the installer kept in `pasta`, if any, in passive mode (its progress shown, no question
// asked); it is moved aside first, so a failed install is not started again at every start.
// `reabrir`: the installer starts the new client when done (a start's update, not a quit's).
// True when one was started.
Resultado<bool> iniciar_instalador_guardado(const std::filesystem::path& pasta, bool reabrir);

// The installer's arguments (instalador/miru-cliente.nsi reads them): passive mode, and with it
// no client started at the end.
inline constexpr const wchar_t* kArgumentoPassivo = L"/PASSIVO";
inline constexpr const wchar_t* kArgumentoSemAbrir = L"/SEM_ABRIR";

}  // namespace miru::plataforma::win32
