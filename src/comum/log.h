#pragma once
// Host log lines: one line each, to standard error, written whole so threads never interleave.
#include <string_view>

namespace miru {

void registrar(std::string_view linha);

}  // namespace miru
