#include "casca/atalhos.h"

namespace miru::casca {

std::optional<Atalho> atalho_da_tecla(const plataforma::TeclaPressionada& t, bool numa_conta) {
    const std::string& k = t.tecla;
    if (t.alt) return std::nullopt;
    if (!t.ctrl) {
        if (k == "F1" && !t.shift) return Atalho{AcaoDoAtalho::mostrar_atalhos};
        return std::nullopt;
    }
    if (t.shift) {
        if (k == "Tab") return Atalho{AcaoDoAtalho::anterior};
        if (k == "N") return Atalho{AcaoDoAtalho::nova};
        // Shift+= is "+" on most layouts: Ctrl+Shift+= is still Ctrl+plus.
        if (k == "+" && numa_conta) return Atalho{AcaoDoAtalho::aumentar_texto};
        return std::nullopt;
    }
    if (k.size() == 1 && k[0] >= '1' && k[0] <= '8') return Atalho{AcaoDoAtalho::ir_para, k[0] - '1'};
    if (k == "9") return Atalho{AcaoDoAtalho::ultima};
    if (k == "Tab" || k == "PageDown") return Atalho{AcaoDoAtalho::proxima};
    if (k == "PageUp") return Atalho{AcaoDoAtalho::anterior};
    if (k == "/") return Atalho{AcaoDoAtalho::mostrar_atalhos};
    if (numa_conta) {
        if (k == "+") return Atalho{AcaoDoAtalho::aumentar_texto};
        if (k == "-") return Atalho{AcaoDoAtalho::diminuir_texto};
        if (k == "0") return Atalho{AcaoDoAtalho::texto_normal};
    }
    return std::nullopt;
}

}  // namespace miru::casca
