#pragma once
// What a support person reads afterwards: the log file, the start's line, and the report a
// crash leaves behind.
#include <filesystem>
#include <optional>
#include <string>

#include "plataforma/plataforma.h"

namespace miru::diagnostico {

// <data folder or temp>/registros: the log files and the crash reports.
std::filesystem::path pasta_dos_registros(plataforma::Plataforma& p);
// The log file in that folder from now on; returns the folder.
std::filesystem::path iniciar_registros(plataforma::Plataforma& p);
// The folder in the file manager (made first when it is missing). UI thread.
void abrir_pasta_dos_registros(plataforma::Plataforma& p);

// The start's line: version, platform, web engine, and where the token came from (never the
// token itself). `token_do_ambiente` is nullopt when there is no token (the login window).
std::string linha_de_partida(plataforma::Plataforma& p, std::optional<bool> token_do_ambiente);

}  // namespace miru::diagnostico
