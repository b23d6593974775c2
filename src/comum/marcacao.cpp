#include "comum/marcacao.h"

namespace miru {

std::string escapar_marcacao(std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size());
    for (char c : texto) {
        switch (c) {
            case '&': saida += "&amp;"; break;
            case '<': saida += "&lt;"; break;
            case '>': saida += "&gt;"; break;
            case '"': saida += "&quot;"; break;
            case '\'': saida += "&apos;"; break;
            default: saida.push_back(c);
        }
    }
    return saida;
}

}  // namespace miru
