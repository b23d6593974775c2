/*
 * Converts text between UTF-8 and UTF-16 without losing malformed input. On the way to UTF-16, a
 * byte that cannot be decoded is hidden in a lone low surrogate; on the way back that surrogate
 * becomes the same byte again, so any byte string survives the round trip. System error texts pass
 * through the same narrowing conversion.
 */
#include "plataforma/win32/texto.h"

namespace miru::plataforma::win32 {

namespace {

// One UTF-8 sequence at `i`: its length and code point, or 0 when it is not valid UTF-8.
std::size_t decodificar(std::string_view t, std::size_t i, char32_t& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
    const unsigned char c = b(i);
    std::size_t n;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07;
    } else {
        // 0x80 to 0xC1 and 0xF5 upwards never start a sequence; 0xC0 and 0xC1 could only begin
        // overlong forms, so two-byte sequences need no check below.
        return 0;
    }
    // A sequence cut off by the end of the text is invalid, and this also keeps the loop below
    // inside the view.
    if (i + n > t.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and encoded surrogates. E0 80 AF, for example,
    // gives 0x2F, which is below 0x800.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

void anexar_utf8(std::string& saida, char32_t cp) {
    if (cp < 0x80) {
        saida += static_cast<char>(cp);
    } else if (cp < 0x800) {
        saida += static_cast<char>(0xC0 | (cp >> 6));
        saida += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        saida += static_cast<char>(0xE0 | (cp >> 12));
        saida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        saida += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        saida += static_cast<char>(0xF0 | (cp >> 18));
        saida += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        saida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        saida += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::wstring largo(std::string_view utf8) {
    std::wstring saida;
    saida.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t n = decodificar(utf8, i, cp);
        if (n == 0) {
            // Only this one byte is consumed, and decoding resumes at the next. ASCII always
            // decodes, so the byte is at least 0x80 and the result lies in U+DC80..U+DCFF: a stray
            // 0xE9 becomes U+DCE9.
            saida += static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(utf8[i]));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction: 0x3D on top gives D83D, 0x200 below
            // gives DE00.
            saida += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
            saida += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            saida += static_cast<wchar_t>(cp);
        }
        i += n;
    }
    return saida;
}

std::string estreito(std::wstring_view utf16) {
    std::string saida;
    saida.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char32_t u = utf16[i];
        // Real pairs are tested first, or the low half of one, such as DCE9 after D83D, would be
        // taken for an escaped byte.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            anexar_utf8(saida, 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            saida += static_cast<char>(u - 0xDC00);  // a byte largo() could not decode
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // Any other lone surrogate: its three-byte form, which no UTF-8 reader accepts.
            saida += static_cast<char>(0xE0 | (u >> 12));
            saida += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            saida += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            anexar_utf8(saida, u);
        }
    }
    return saida;
}

std::string mensagem_do_sistema(DWORD codigo) {
    wchar_t* texto = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, codigo, 0, reinterpret_cast<wchar_t*>(&texto), 0, nullptr);
    // Zero means the system has no text for the code, so its number is shown instead.
    std::string saida = n ? estreito(std::wstring_view(texto, n)) : "erro " + std::to_string(codigo);
    if (texto) LocalFree(texto);
    while (!saida.empty() && (saida.back() == '\n' || saida.back() == '\r' || saida.back() == ' ')) saida.pop_back();
    return saida;
}

}  // namespace miru::plataforma::win32
