#include "plataforma/win32/webview2_com.h"

#include <cstdio>
#include <cstring>

namespace miru::plataforma::win32 {

std::wstring largo(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring saida(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), saida.data(), n);
    return saida;
}

std::string estreito(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string saida(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), saida.data(), n, nullptr,
                        nullptr);
    return saida;
}

std::string tomar_texto(LPWSTR texto) {
    if (texto == nullptr) return {};
    std::string saida = estreito(texto);
    CoTaskMemFree(texto);
    return saida;
}

LPWSTR texto_para_com(std::wstring_view texto) {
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
