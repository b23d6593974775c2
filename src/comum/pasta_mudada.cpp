#include "comum/pasta_mudada.h"

namespace miru {

Resultado<MudancaDePasta> mudar_pasta(const std::filesystem::path& de, const std::filesystem::path& para) {
    std::error_code falha;
    if (!std::filesystem::is_directory(de, falha)) return MudancaDePasta::nada_a_mudar;
    if (std::filesystem::exists(para, falha)) return MudancaDePasta::ja_existia;
    std::filesystem::create_directories(para.parent_path(), falha);
    if (!falha) std::filesystem::rename(de, para, falha);
    if (falha) {
        // Another volume (a redirected folder): copied whole, then the old one removed.
        std::error_code copia;
        std::filesystem::copy(de, para, std::filesystem::copy_options::recursive, copia);
        if (copia) {
            std::filesystem::remove_all(para, falha);
            return erro(copia.message());
        }
        std::filesystem::remove_all(de, falha);
    }
    return MudancaDePasta::mudada;
}

}  // namespace miru
