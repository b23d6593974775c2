#pragma once
// UTF-8 one code point at a time: strict (no overlong forms, no surrogates, nothing past
// U+10FFFF), as the environment rule and the Windows text conversion need it.
#include <cstddef>
#include <string>
#include <string_view>

namespace miru::utf8 {

// The sequence at `i`: its length with `cp` set, or 0 when it is not valid UTF-8.
std::size_t decodificar(std::string_view texto, std::size_t i, char32_t& cp);

// Appends a code point (expects a Unicode scalar value).
void anexar(std::string& saida, char32_t cp);

}  // namespace miru::utf8
