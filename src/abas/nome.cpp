/*
 * Picks the text that names a tab: nickname, then number, then "Numero N", grouping the digits of
 * a Brazilian number on the way.
 */
#include "abas/nome.h"

#include <algorithm>

namespace miru::abas {

std::string numero_para_mostrar(const std::string& digitos) {
    const bool brasileiro = digitos.starts_with("55") && (digitos.size() == 12 || digitos.size() == 13);
    if (!brasileiro) return "+" + digitos;
    const std::string ddd = digitos.substr(2, 2);
    const std::string assinante = digitos.substr(4);
    // The last four digits follow the hyphen: 12 digits leave 8 here and `corte` 4, 13 leave 9 and
    // `corte` 5.
    const std::size_t corte = assinante.size() - 4;
    return "+55 " + ddd + " " + assinante.substr(0, corte) + "-" + assinante.substr(corte);
}

std::string nome_para_mostrar(const Aba& aba, std::size_t posicao) {
    const bool em_branco = std::all_of(aba.apelido.begin(), aba.apelido.end(), [](unsigned char c) {
        return c == ' ' || (c >= '\t' && c <= '\r');
    });
    // A nickname equal to the account id counts as none, which keeps the raw id off the screen.
    if (!em_branco && aba.apelido != aba.conta_id) return aba.apelido;
    if (!aba.numero.empty()) return numero_para_mostrar(aba.numero);
    return "Numero " + std::to_string(aba.numero_de_abertura > 0 ? aba.numero_de_abertura : posicao);
}

}  // namespace miru::abas
