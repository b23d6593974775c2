/*
 * Reads the unread count from the front of a page title.
 */
#include "abas/titulo.h"

namespace miru::abas {

int nao_lidas_do_titulo(std::string_view titulo) {
    if (!titulo.starts_with('(')) return 0;
    const auto fim = titulo.find(')');
    // `fim` from 2 to 7 means 1 to 6 characters inside, so `n` stays within 999999.
    if (fim == std::string_view::npos || fim < 2 || fim > 7) return 0;
    int n = 0;
    for (char c : titulo.substr(1, fim - 1)) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    if (fim + 1 < titulo.size() && titulo[fim + 1] != ' ') return 0;
    return n;
}

}  // namespace miru::abas
