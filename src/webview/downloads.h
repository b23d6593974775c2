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

namespace miru::webview {

inline constexpr std::size_t kDownloadsPorMinuto = 5;

// One view's downloads: at most kDownloadsPorMinuto started in any minute; the rest are refused,
// with one log line a minute however many a page tries.
class LimiteDeDownloads {
public:
    using Relogio = std::function<std::chrono::steady_clock::time_point()>;
    explicit LimiteDeDownloads(std::string conta, Relogio relogio = [] { return std::chrono::steady_clock::now(); });

    bool aceitar();

private:
    std::string conta_;
    Relogio relogio_;
    std::deque<std::chrono::steady_clock::time_point> aceitos_;
    std::optional<std::chrono::steady_clock::time_point> ultimo_registro_;
    std::size_t calados_ = 0;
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

    // An interrupted download leaves no empty file behind.
    void terminado(const std::filesystem::path& arquivo, bool concluido);

private:
    void avisar();

    plataforma::Plataforma& plataforma_;
    Agendar agendar_;
    std::vector<std::filesystem::path> concluidos_;
    std::shared_ptr<bool> viva_ = std::make_shared<bool>(true);
};

}  // namespace miru::webview
