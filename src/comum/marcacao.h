#pragma once
// Text that a reader of markup (a notification server's body, Pango's subset of XML) must show
// as it is: a customer's "<a href=…>" or a bare "&" in a message stays text.
#include <string>
#include <string_view>

namespace miru {

// "&", "<", ">", '"' and "'" as entities; everything else, UTF-8 included, unchanged.
std::string escapar_marcacao(std::string_view texto);

}  // namespace miru
