#pragma once
// The seller's own settings of each number (its colour, text size and quiet), kept by account
// id in a table of the data folder's store (armazem/banco.h: owner-only, WAL) so they come back
// with the number at the next start; forgotten when the tab is removed with `deslogar`. UI thread.
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "armazem/banco.h"

namespace miru::casca {

inline constexpr int kCores = 8;  // the palette of the tab bar (ui/src/abas/cores.ts)
inline constexpr int kZoomNormal = 100;
inline constexpr int kZoomMinimo = 50;
inline constexpr int kZoomMaximo = 200;
inline constexpr int kPassoDoZoom = 10;
// Quiet until the seller turns the notices back on.
inline constexpr std::int64_t kSilencioSemFim = std::numeric_limits<std::int64_t>::max();

struct AjustesDoNumero {
    std::optional<int> cor;  // 0..kCores-1 once given
    int zoom = kZoomNormal;  // percent
    std::optional<std::int64_t> silencio_ate;  // milliseconds since the epoch, or kSilencioSemFim
    bool operator==(const AjustesDoNumero&) const = default;
};

// Quiet at `agora` (milliseconds since the epoch)?
bool silenciado(const AjustesDoNumero& ajustes, std::int64_t agora);
// The zoom one step up or down, kept within 50–200 %.
int zoom_com_passo(int zoom, int passos);

class AjustesDosNumeros {
public:
    // Opened at the first use (the shell's first number), not at start: before a sign-in
    // nothing is written to the data folder. Without a data folder (or with a store that cannot
    // be opened: one log line) nothing is kept across starts; the settings hold for this run.
    explicit AjustesDosNumeros(std::optional<std::filesystem::path> pasta_de_dados);
    ~AjustesDosNumeros();

    AjustesDoNumero de(const std::string& conta) const;
    // Kept at once; a failure to write is logged and the new value still holds for this run.
    void definir(const std::string& conta, const AjustesDoNumero& ajustes);
    void esquecer(const std::string& conta);

private:
    void carregar() const;

    std::optional<std::filesystem::path> pasta_de_dados_;
    mutable bool carregados_ = false;
    mutable std::unique_ptr<armazem::Banco> banco_;  // its own connection to the shared file
    mutable std::map<std::string, AjustesDoNumero> numeros_;
};

}  // namespace miru::casca
