#pragma once
// The log file a support person reads: registros/miru-cliente.log, owner-only, appended, and
// rotated so it never grows without bound (miru-cliente.log.1 is the newest older file).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "comum/resultado.h"

namespace miru {

inline constexpr const char* kNomeDoArquivoDeLog = "miru-cliente.log";

// <data folder or temp>/registros, the same base the account profiles use.
std::filesystem::path pasta_de_registros(const std::optional<std::filesystem::path>& pasta_de_dados,
                                         const std::filesystem::path& pasta_temporaria);

// "2026-12-15T10:11:12.345Z": RFC 3339, UTC, to the millisecond.
std::string instante_do_registro(std::chrono::system_clock::time_point instante);

class ArquivoDeLog {
public:
    static constexpr std::uintmax_t kLimite = std::uintmax_t{5} << 20;
    static constexpr int kAntigos = 3;

    explicit ArquivoDeLog(std::filesystem::path pasta, std::uintmax_t limite = kLimite);
    ~ArquivoDeLog();
    ArquivoDeLog(const ArquivoDeLog&) = delete;
    ArquivoDeLog& operator=(const ArquivoDeLog&) = delete;

    // Appends `linha` as it is (the caller ends it). A line that would take the file past the
    // limit goes to a new file, the current one becoming .1 (and .3, the oldest, dropped). After
    // a failure the next line opens the file again.
    Resultado<void> escrever(std::string_view linha);
    const std::filesystem::path& arquivo() const { return arquivo_; }

private:
    Resultado<void> abrir();
    void girar();

    std::filesystem::path pasta_;
    std::filesystem::path arquivo_;
    std::uintmax_t limite_;
    int descritor_ = -1;
    std::uintmax_t tamanho_ = 0;
};

}  // namespace miru
