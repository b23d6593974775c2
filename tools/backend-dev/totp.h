#pragma once
// Time-based one-time codes (six digits, 30-second steps, HMAC-SHA1), as authenticator apps
// make them from a Base32 secret.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend-dev/estado.h"

namespace miru::simulador {

// Base32 (RFC 4648 alphabet; case, spaces and padding ignored); nullopt for any other character.
std::optional<std::vector<unsigned char>> ler_base32(std::string_view texto);

// The one-time code of a counter value (HOTP), `digitos` long with leading zeros.
std::string codigo_hotp(const std::vector<unsigned char>& segredo, std::uint64_t contador, int digitos = 6);

// The code of the 30-second step holding `agora`.
std::string codigo_totp(const std::string& segredo_base32, Instante agora);

// True when `codigo` is the code of the current step or of one step either side (clocks of
// phones drift).
bool conferir_totp(const std::string& segredo_base32, std::string_view codigo, Instante agora);

}  // namespace miru::simulador
