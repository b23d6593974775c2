#pragma once
// The accounts shell: what the rest of the host holds of it. Its work is spread by job over the
// files of this folder (README.md has the map); this class keeps their shared state.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "canal/roteamento.h"
#include "casca/ajustes_dos_numeros.h"
#include "casca/atalhos.h"
#include "casca/espera_da_ui.h"
#include "casca/estado_casca.h"
#include "casca/perfis_a_apagar.h"
#include "casca/resumo.h"
#include "casca/vista_da_conta.h"
#include "servicos/arquivos_embutidos.h"
#include "servicos/comandos.h"
#include "plataforma/plataforma.h"
#include "webview/contas.h"
#include "webview/downloads.h"
#include "webview/politica.h"

namespace miru::casca {

inline constexpr const char* kEventoAbas = "abas://atualizadas";
// Asks the shell page to show the conversation area (the active tab's account page).
inline constexpr const char* kEventoAbrirConversa = "abas://abrir-conversa";
inline constexpr const char* kErroSemCasca = "casca nao iniciada";
// A number's text size changed by its keys: the page shows the level for a moment.
inline constexpr const char* kEventoZoom = "abas://zoom";
// F1 or Ctrl+/ pressed where the page could not see it (inside an account view).
inline constexpr const char* kEventoAtalhos = "abas://atalhos";

class Casca {
public:
    Casca(plataforma::Plataforma& plataforma, std::optional<std::filesystem::path> pasta_de_dados,
          std::span<const ArquivoEmbutido> scripts,
          std::optional<std::filesystem::path> pasta_local = std::nullopt);

    // abrir_casca: registers the shell state unless one exists (then the new one is discarded).
    void criar_estado(std::optional<std::string> argumentos,
                      std::optional<plataforma::CredenciaisBasicas> credenciais,
                      canal::AlcasDoCanal canal);
    std::shared_ptr<EstadoCasca> estado() const;  // any thread; null before abrir_casca

    // UI thread.
    Resultado<void> abrir_aba(const std::string& conta, const std::optional<std::string>& apelido);
    // Any other thread (the channel task): runs abrir_aba on the UI thread and waits for it, or
    // fails once the UI loop has ended (encerrar()).
    Resultado<void> abrir_aba_de_outro_fio(const std::string& conta);
    // The UI loop has ended: waits for it are released, later ones fail at once. Any thread.
    void encerrar();
    void aplicar_layout();
    void anunciar_abas();
    // Brings the seller to an account: the shell window shown and focused, the tab made active and
    // the page asked to open the conversation area (a notification's or the tray's click). UI
    // thread; an account that is no longer open only brings the window forward.
    void mostrar_conta(const std::string& conta);
    // A key pressed in the shell window, before its page: true when it was one of the host's
    // shortcuts (casca/atalhos.h) and was handled. UI thread.
    bool ao_teclar(const plataforma::TeclaPressionada& tecla);
    // Milliseconds since the epoch (quiet numbers); tests set their own clock.
    void definir_relogio(std::function<std::int64_t()> agora) { agora_ = std::move(agora); }
    using Agendador = std::function<void(std::chrono::steady_clock::duration, std::function<void()>)>;
    // Runs work on the UI thread later: the end of a quiet hour, a burst of page notices merged
    // when its window ends. Set-up.
    void definir_agendador(Agendador agendar) { agendar_ = std::move(agendar); }
    // A page event of an account moves its tab's state; a change is announced. UI thread.
    void ao_evento_da_pagina(const std::string& conta, const std::string& texto);

    // An account page's process ended or its page is loading again (webview/vigia.h): the tab
    // shows it. UI thread.
    void ao_processo_da_conta(const std::string& conta, webview::VigiaDaPagina::Situacao situacao,
                              webview::MotivoDaParada motivo);

    // An account page's title changed: its unread count, announced when it changes. UI thread.
    void ao_titulo_da_conta(const std::string& conta, const std::string& titulo);
    // Told on the UI thread whenever the numbers at a glance change (after an announcement); the
    // shell window's title follows them by itself.
    void ao_resumir(std::function<void(const Resumo&)> observador) { ao_resumir_ = std::move(observador); }
    Resumo resumo() const;

    void registrar_comandos(ComandosDoHost& comandos);
    // What the channel's routing needs (abrir_aba from its thread, executar_na_conta).
    canal::OperacoesDeRoteamento operacoes_de_roteamento();

    webview::WebviewsDasContas& webviews() { return webviews_; }
    webview::AvisosDeDownload& avisos_de_download() { return avisos_de_download_; }

private:
    // The tab made active, laid out and announced: the one way a tab comes forward. Fails when
    // the account has none (nothing changes then).
    Resultado<void> ativar(const std::string& conta);
    // After the registry changed which views are open or active.
    void dispor_e_anunciar();
    Resultado<void> remover(const std::string& conta, bool deslogar);
    void resumir_se_mudou();
    // What an account's view does with its downloads and its page's notifications.
    webview::AcoesDaConta acoes_da_vista(const std::string& conta);
    // A closed view let go of its profile: the folder is deleted when that is still owed and no
    // open tab uses it, then the numbers that waited for it open.
    void perfil_liberado(const std::filesystem::path& pasta);
    bool pasta_em_uso(const std::filesystem::path& pasta) const;
    void avisar_que_caiu(const std::string& conta, const std::string& nome, const std::string& motivo);
    void notificar_da_pagina(const std::string& conta, const plataforma::NotificacaoDaPagina& notificacao);
    // The tab that the keyboard moves to, made active with the keyboard in its composer.
    void ir_pelo_teclado(const std::string& conta);
    void mudar_zoom(const std::string& conta, int passos);
    // The seller's settings of an open number changed: kept, applied to its view, announced.
    void ajustar(const std::string& conta, const std::function<void(AjustesDoNumero&)>& mudar);
    void aplicar_ajustes_na_vista(const std::string& conta, const AjustesDoNumero& ajustes);
    // A number being opened: its kept settings (a new one's free colour, an expired quiet
    // dropped), kept again and applied to its new view.
    AjustesDoNumero retomar_ajustes(const std::string& conta);
    // A quiet of an hour or eight ends by itself: the view gets its sound back, the tab its bell.
    void vigiar_silencio(const std::string& conta, const AjustesDoNumero& ajustes);
    // The first colour that no open number has (the least used one when all are taken).
    int cor_livre(const std::string& para) const;

    plataforma::Plataforma& plataforma_;
    std::optional<std::filesystem::path> pasta_de_dados_;
    // Where "sessoes" lives (the machine's own folder; the data folder when it has none).
    std::optional<std::filesystem::path> pasta_local_;
    PerfisAApagar perfis_a_apagar_;  // UI thread
    // Numbers opened again while their removed login was still held by its browser (UI thread).
    struct AberturaEsperando {
        std::string conta;
        std::optional<std::string> apelido;
        std::filesystem::path pasta;
    };
    std::vector<AberturaEsperando> esperando_o_perfil_;
    mutable std::mutex trava_do_estado_;
    std::shared_ptr<EstadoCasca> estado_;
    webview::WebviewsDasContas webviews_;
    webview::AvisosDeDownload avisos_de_download_;
    std::function<void(const Resumo&)> ao_resumir_;
    std::optional<Resumo> ultimo_resumo_;  // UI thread
    EsperaDaUi espera_da_ui_;
    AjustesDosNumeros ajustes_;  // UI thread
    std::function<std::int64_t()> agora_;
    Agendador agendar_;
};

}  // namespace miru::casca
