#pragma once
// What the account views' downloads may cost the seller: a page may save only a few files a
// minute, and a burst of them is announced once.
#include <chrono>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/plataforma.h"
#include "webview/limites.h"

namespace miru::webview {

inline constexpr std::size_t kDownloadsPorMinuto = 5;

// One view's downloads: at most kDownloadsPorMinuto started in any minute; the rest are refused,
// with one log line a minute however many a page tries.
class LimiteDeDownloads {
public:
    explicit LimiteDeDownloads(std::string conta, Relogio relogio = std::chrono::steady_clock::now);

    bool aceitar();

private:
    std::string conta_;
    Relogio relogio_;
    Cota cota_{kDownloadsPorMinuto, std::chrono::minutes(1)};
    RegistroLimitado registro_;
};

// The finished downloads of every view (UI thread): each one logged at once, and the files that
// finish within kJanela of the first of a burst announced by one notification ("3 arquivos
// baixados") whose click opens the folder. Without a timer, each file has its own.
class AvisosDeDownload {
public:
    using Agendar = std::function<void(std::chrono::steady_clock::duration espera, std::function<void()> tarefa)>;
    static constexpr std::chrono::seconds kJanela{2};

    explicit AvisosDeDownload(plataforma::Plataforma& plataforma) : plataforma_(plataforma) {}
    void definir_agendador(Agendar agendar) { agendar_ = std::move(agendar); }

    // An interrupted download leaves no file behind (a partial one cannot be resumed, and would
    // pass for the whole file).
    void terminado(const std::filesystem::path& arquivo, bool concluido);
    // Cancelled for its size: one notice saying so (its end follows, which removes the file).
    void grande_demais(const std::filesystem::path& arquivo);

private:
    void avisar();

    plataforma::Plataforma& plataforma_;
    Agendar agendar_;
    std::vector<std::filesystem::path> concluidos_;
    std::shared_ptr<bool> viva_ = std::make_shared<bool>(true);
};

}  // namespace miru::webview
