/*
 * Moves strings across the COM boundary, where the receiver frees them with CoTaskMemFree, and
 * formats failed HRESULTs.
 */
#include "plataforma/win32/webview2_com.h"

#include <cstdio>
#include <cstring>

namespace miru::plataforma::win32 {

std::string tomar_texto(LPWSTR texto) {
    if (texto == nullptr) return {};
    std::string saida = estreito(texto);
    CoTaskMemFree(texto);
    return saida;
}

LPWSTR texto_para_com(std::wstring_view texto) {
    // One extra character for the terminator, which a string view does not promise; empty text
    // thus gives an empty string, not null.
    auto* copia = static_cast<LPWSTR>(CoTaskMemAlloc((texto.size() + 1) * sizeof(wchar_t)));
    if (copia == nullptr) return nullptr;
    std::memcpy(copia, texto.data(), texto.size() * sizeof(wchar_t));
    copia[texto.size()] = L'\0';
    return copia;
}

std::string texto_do_hresult(HRESULT hr) {
    char texto[32];
    std::snprintf(texto, sizeof texto, "HRESULT 0x%08lX", static_cast<unsigned long>(hr));
    return texto;
}

}  // namespace miru::plataforma::win32
