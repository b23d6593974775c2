#include "casca/sessoes_anteriores.h"

#include <string>

#include "comum/log.h"
#include "comum/pasta_mudada.h"

namespace miru::casca {

bool mudar_sessoes(const std::filesystem::path& de, const std::filesystem::path& para,
                   PerfisAApagar& perfis_a_apagar) {
    const auto mudanca = mudar_pasta(de, para);
    if (!mudanca) {
        registrar("[miru][casca] perfis deixados em " + de.string() + ": " + mudanca.erro());
        return false;
    }
    if (*mudanca == MudancaDePasta::ja_existia)
        // Moved before (this run's own folder is the one in use): the old one is left alone.
        registrar("[miru][casca] perfis deixados em " + de.string() + ": ja existe " + para.string());
    if (*mudanca != MudancaDePasta::mudada) return true;
    // A deletion owed there is owed in the new place.
    perfis_a_apagar.mudar_de_pasta(de, para);
    registrar("[miru][casca] perfis movidos para " + para.string());
    return true;
}

}  // namespace miru::casca
