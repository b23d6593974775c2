#pragma once
// Crash reports from the application's side: where this run's report would go, and, at the next
// start, the reports earlier runs left, told once (a log line each and one notification).
#include <chrono>
#include <filesystem>
#include <vector>

#include "plataforma/plataforma.h"

namespace miru::diagnostico {

inline constexpr const char* kTituloDaFalha = "O MIRU fechou de forma inesperada";
// Reports kept in the folder (the newest; older ones are deleted at a start).
inline constexpr std::size_t kRelatoriosGuardados = 5;

// `pasta`/falha-2026-12-15T10-11-12.345Z.txt for a run started at `inicio` (UTC, sortable, no
// ':' so that Windows takes it).
std::filesystem::path relatorio_de_falha(const std::filesystem::path& pasta,
                                         std::chrono::system_clock::time_point inicio);

// The reports not yet told, each marked as told (falha-X.txt becomes falha-X.vista.txt, its
// minidump keeps its name), oldest first, under their new names; then every report (with its
// minidump) beyond the newest kRelatoriosGuardados deleted. A report that cannot be marked is
// still returned (and told again next time).
std::vector<std::filesystem::path> recolher_falhas_novas(const std::filesystem::path& pasta);

// The crash handler of this process, writing into the log folder. A failure is logged; the
// client goes on without it.
void instalar_relatorio(plataforma::Plataforma& p);
// The start's check (UI thread): a log line per new report and, when there was any, one
// notification whose click opens the log folder.
void anunciar_falhas_anteriores(plataforma::Plataforma& p);

}  // namespace miru::diagnostico
