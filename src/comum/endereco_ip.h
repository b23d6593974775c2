#pragma once
// Literal IP addresses in text (no names, no zone suffix), the same on every system.
#include <array>
#include <optional>
#include <string>

namespace miru {

std::optional<std::array<unsigned char, 4>> ipv4_literal(const std::string& texto);
std::optional<std::array<unsigned char, 16>> ipv6_literal(const std::string& texto);

}  // namespace miru
