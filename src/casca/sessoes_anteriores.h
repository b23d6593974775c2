#pragma once
// Once, at the shell's start: the profiles of an earlier version, kept in the roaming data folder,
// moved to the machine's local one.
#include <filesystem>

#include "casca/perfis_a_apagar.h"

namespace miru::casca {

// `de` to `para` (renamed, or copied whole across volumes), the deletions owed there following
// them. False when they stay where they were (then `de` is the folder to use).
bool mudar_sessoes(const std::filesystem::path& de, const std::filesystem::path& para,
                   PerfisAApagar& perfis_a_apagar);

}  // namespace miru::casca
