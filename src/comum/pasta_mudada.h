#pragma once
// A folder moved once to its new home: renamed, or copied whole across volumes and the old one
// removed. Used where a browser's data, kept by an earlier version in the roaming folder, goes to
// the machine's own.
#include <filesystem>

#include "comum/resultado.h"

namespace miru {

enum class MudancaDePasta {
    nada_a_mudar,  // `de` is not there (a first start)
    ja_existia,    // `para` is there already (moved before): `de` is left alone
    mudada,
};

// On error `de` is whole and still the folder to use (a partial copy is removed).
Resultado<MudancaDePasta> mudar_pasta(const std::filesystem::path& de, const std::filesystem::path& para);

}  // namespace miru
