#pragma once
// Text between the host (UTF-8) and Win32 (UTF-16).
#include <string>
#include <string_view>

#include <windows.h>

namespace miru::plataforma::win32 {

// Invalid UTF-8 bytes become unpaired surrogates U+DC80..U+DCFF.
std::wstring largo(std::string_view utf8);
// Unpaired surrogates become bytes that are not valid UTF-8 (the inverse of largo()).
std::string estreito(std::wstring_view utf16);
// The system's text for an error code, without the trailing line break.
std::string mensagem_do_sistema(DWORD codigo);

}  // namespace miru::plataforma::win32
