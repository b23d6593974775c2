#pragma once
// JSON as the channel reads and writes it. Written JSON is compact, with the members of every
// object in ascending byte order of their names at every level (nlohmann's objects are ordered
// maps of std::string, whose comparison is by unsigned byte).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace miru::canal {

using json = nlohmann::json;

// Deeper nesting than this is refused as input: writing and copying a value recurse once per
// level, and a message of many megabytes of brackets would otherwise overflow the stack.
inline constexpr std::size_t kProfundidadeMaxima = 1000;

// The value of a JSON text, or nullopt when it is not valid JSON (or nests too deeply).
std::optional<json> ler_json(std::string_view texto);

// Compact text; invalid UTF-8 inside strings (never produced by ler_json) is replaced, not thrown.
std::string escrever_json(const json& valor);

}  // namespace miru::canal
