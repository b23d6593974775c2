#pragma once
// What a page can make the client do without a click is counted per view: log lines, messages,
// bytes, browser windows. These are the counters; the rules that use them live beside each act.
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace miru::webview {

using Relogio = std::function<std::chrono::steady_clock::time_point()>;

// Log lines a page can cause: at most one a minute per kind, the next one saying how many were
// kept back since, so an ad in a loop cannot rotate the log away.
class RegistroLimitado {
public:
    explicit RegistroLimitado(Relogio relogio = std::chrono::steady_clock::now) : relogio_(std::move(relogio)) {}
    void registrar(std::string_view tipo, const std::string& linha);

private:
    struct Tipo {
        std::optional<std::chrono::steady_clock::time_point> ultimo;
        std::size_t calados = 0;
    };
    Relogio relogio_;
    std::map<std::string, Tipo, std::less<>> tipos_;
};

// An address a page chose, as the log shows it: at most kTamanhoNoLog bytes, cut on a UTF-8
// boundary, with "..." after the cut.
inline constexpr std::size_t kTamanhoNoLog = 200;
std::string endereco_no_log(std::string_view endereco);

// At most `quantos` acts in any `janela`.
class Cota {
public:
    Cota(std::size_t quantos, std::chrono::steady_clock::duration janela) : quantos_(quantos), janela_(janela) {}
    bool aceitar(std::chrono::steady_clock::time_point agora);

private:
    std::size_t quantos_;
    std::chrono::steady_clock::duration janela_;
    std::deque<std::chrono::steady_clock::time_point> aceitos_;
};

// A budget that refills at `por_segundo` up to `capacidade`: bursts pass, a flood does not.
class Balde {
public:
    Balde(double capacidade, double por_segundo) : capacidade_(capacidade), por_segundo_(por_segundo), nivel_(capacidade) {}
    bool tirar(std::chrono::steady_clock::time_point agora, double quanto);

private:
    double capacidade_;
    double por_segundo_;
    double nivel_;
    std::optional<std::chrono::steady_clock::time_point> ultimo_;
};

}  // namespace miru::webview
