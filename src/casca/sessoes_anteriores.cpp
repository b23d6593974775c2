#include "casca/sessoes_anteriores.h"

#include <string>

#include "comum/log.h"

namespace miru::casca {

bool mudar_sessoes(const std::filesystem::path& de, const std::filesystem::path& para,
                   PerfisAApagar& perfis_a_apagar) {
    std::error_code falha;
    if (!std::filesystem::is_directory(de, falha)) return true;  // nothing there (a first start)
    if (std::filesystem::exists(para, falha)) {
        // Moved before (this run's own folder is the one in use): the old one is left alone.
        registrar("[miru][casca] perfis deixados em " + de.string() + ": ja existe " + para.string());
        return true;
    }
    std::filesystem::create_directories(para.parent_path(), falha);
    if (!falha) std::filesystem::rename(de, para, falha);
    if (falha) {
        // Another volume (a redirected folder): copied whole, then the old one removed.
        std::error_code copia;
        std::filesystem::copy(de, para, std::filesystem::copy_options::recursive, copia);
        if (copia) {
            std::filesystem::remove_all(para, falha);
            registrar("[miru][casca] perfis deixados em " + de.string() + ": " + copia.message());
            return false;
        }
        std::filesystem::remove_all(de, falha);
    }
    // A deletion owed there is owed in the new place.
    perfis_a_apagar.mudar_de_pasta(de, para);
    registrar("[miru][casca] perfis movidos para " + para.string());
    return true;
}

}  // namespace miru::casca
