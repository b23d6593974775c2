#include "webview/downloads.h"

#include "comum/log.h"
#include "webview/origem.h"

namespace miru::webview {

namespace {
// UTF-8 whatever the system's code page.
std::string nome_em_utf8(const std::filesystem::path& p) {
    const auto u = p.u8string();
    return {u.begin(), u.end()};
}
}  // namespace

LimiteDeDownloads::LimiteDeDownloads(std::string conta, Relogio relogio)
    : conta_(std::move(conta)), relogio_(relogio), registro_(std::move(relogio)) {}

bool LimiteDeDownloads::aceitar() {
    if (cota_.aceitar(relogio_())) return true;
    registro_.registrar("por-minuto", "[miru][casca] download recusado na conta " + conta_ + ": mais de " +
                                          std::to_string(kDownloadsPorMinuto) + " arquivos por minuto");
    return false;
}

void AvisosDeDownload::terminado(const std::filesystem::path& arquivo, bool concluido) {
    if (!concluido) {
        registrar("[miru][casca] download interrompido: " + nome_em_utf8(arquivo));
        std::error_code falha;
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(arquivo, falha)))
            std::filesystem::remove(arquivo, falha);
        return;
    }
    registrar("[miru][casca] download salvo em " + nome_em_utf8(arquivo));
    concluidos_.push_back(arquivo);
    if (!agendar_) {
        avisar();
        return;
    }
    if (concluidos_.size() > 1) return;  // the burst's notice is on its way
    agendar_(kJanela, [this, viva = std::weak_ptr<bool>(viva_)] {
        if (viva.lock()) avisar();
    });
}

void AvisosDeDownload::grande_demais(const std::filesystem::path& arquivo) {
    registrar("[miru][casca] download cancelado por passar do limite de tamanho: " + nome_em_utf8(arquivo));
    plataforma_.notificar("Download cancelado",
                          nome_em_utf8(arquivo.filename()) + " passou do tamanho permitido ou do espaco livre no disco",
                          {});
}

void AvisosDeDownload::avisar() {
    if (concluidos_.empty()) return;
    const auto arquivos = std::move(concluidos_);
    concluidos_.clear();
    std::string titulo = "Download concluido";
    std::string corpo = nome_em_utf8(arquivos.front().filename());
    if (arquivos.size() > 1) {
        titulo = std::to_string(arquivos.size()) + " arquivos baixados";
        for (std::size_t i = 1; i < arquivos.size(); ++i) corpo += ", " + nome_em_utf8(arquivos[i].filename());
    }
    plataforma_.notificar(titulo, corpo, [&p = plataforma_, pasta = arquivos.back().parent_path()] {
        p.abrir_no_navegador(endereco_de_arquivo(pasta));
    });
}

}  // namespace miru::webview
