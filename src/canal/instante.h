#pragma once
// Timestamps on the channel: RFC 3339 in UTC with the suffix "Z", a four-digit year, seconds
// always present, and a fraction only when it is not zero (up to nine digits, trailing zeros
// removed).
#include <chrono>
#include <cstdint>
#include <string>

#include "canal/json.h"

namespace miru::canal {

using Agora = std::chrono::system_clock::time_point;

// Seconds since the Unix epoch (may be negative) plus nanoseconds (below 1e9). The moment must
// lie in the years 0000 to 9999.
std::string formatar_instante(std::int64_t segundos, std::uint32_t nanos = 0);
std::string formatar_instante(Agora instante);

// A page time `t` (seconds since the epoch): used when it is a JSON integer whose moment lies
// from 0000-01-01T00:00:00Z up to, not including, 10000-01-01T00:00:00Z; otherwise (missing,
// not a number, a fraction, out of range) the current time.
std::string instante_da_pagina(const json* t, Agora agora);

}  // namespace miru::canal
