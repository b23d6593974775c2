#pragma once
// An icon from PNG bytes, decoded by Windows Imaging Component (any PNG: CreateIconFromResourceEx
// takes only what an .ico may hold, and Wine takes no PNG there at all).
#include <string>

#include <windows.h>

namespace miru::plataforma::win32 {

// A 32-bit icon of `lado` x `lado` pixels, or nullptr when the bytes are no image. Needs COM on
// the calling thread. The caller destroys it (DestroyIcon).
HICON icone_de_png(const std::string& png, int lado);

}  // namespace miru::plataforma::win32
