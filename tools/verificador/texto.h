#pragma once
// Paths as UTF-8 text and back: path::string() converts to the system's code page on Windows,
// and throws for a name it cannot hold there.
#include <filesystem>
#include <string>
#include <string_view>

namespace miru::verificador {

inline std::string texto(const std::filesystem::path& p) {
    const auto u = p.u8string();
    return {u.begin(), u.end()};
}

inline std::filesystem::path caminho(std::string_view utf8) { return std::u8string(utf8.begin(), utf8.end()); }

}  // namespace miru::verificador
