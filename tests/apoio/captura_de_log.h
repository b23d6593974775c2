#pragma once
// Captures the host's log lines (standard error) for one test: fd 2 goes to a temporary file
// until the capture ends.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace miru::teste {

class CapturaDeLog {
public:
    CapturaDeLog();
    ~CapturaDeLog();
    CapturaDeLog(const CapturaDeLog&) = delete;
    CapturaDeLog& operator=(const CapturaDeLog&) = delete;

    std::vector<std::string> linhas() const;
    bool tem(std::string_view linha) const;
    // Lines that begin with `prefixo`.
    std::vector<std::string> comecando_com(std::string_view prefixo) const;
    // Waits (under a safety deadline) until the line has been written.
    bool esperar(std::string_view linha) const;

private:
    std::filesystem::path caminho_;
    int original_ = -1;
    int arquivo_ = -1;
};

// Polls `condicao` until it holds or a safety deadline passes; returns the last value.
template <class F>
bool ate_que(F condicao);

}  // namespace miru::teste

#include <chrono>
#include <thread>

namespace miru::teste {
template <class F>
bool ate_que(F condicao) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condicao()) {
        if (std::chrono::steady_clock::now() > limite) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
}  // namespace miru::teste
