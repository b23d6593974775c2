#pragma once
// The unread count that an account page puts in its document title: "(3) WhatsApp".
#include <string_view>

namespace miru::abas {

// N from a title that begins with "(N)" followed by a space or nothing, N written in 1 to 6
// ASCII digits; 0 for any other title (none counted, or one this rule does not understand).
int nao_lidas_do_titulo(std::string_view titulo);

}  // namespace miru::abas
