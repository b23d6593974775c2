#pragma once
// What the views may do besides showing their own documents: where they navigate, what they
// download, which permissions they get, which page messages the host takes. The decisions live
// here, toolkit-free; a backend asks them through plataforma::PoliticaDaWebview.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "comum/resultado.h"
#include "plataforma/plataforma.h"
#include "webview/limites.h"

namespace miru::webview {

// No page event comes near it; a bigger message is dropped before it is parsed.
inline constexpr std::size_t kTamanhoMaximoDaMensagem = 1024 * 1024;
// What one view may post: WhatsApp's own bursts (a sync, a read receipt for a long chat) fit
// with room to spare; a page in a loop does not, whatever the channel is doing.
inline constexpr double kMensagensPorSegundo = 200;
inline constexpr double kRajadaDeMensagens = 1000;
inline constexpr double kBytesPorSegundo = 2.0 * 1024 * 1024;
inline constexpr double kRajadaDeBytes = 8.0 * 1024 * 1024;
// Ids one "confirmacao" may acknowledge; the rest of a longer list is dropped.
inline constexpr std::size_t kIdsPorConfirmacao = 1000;
// The seller's browser opened by a page (links, windows, navigations away).
inline constexpr std::size_t kNavegadorPorMinuto = 20;
inline constexpr std::size_t kNavegadorRajada = 5;  // within kJanelaDaRajada
inline constexpr std::chrono::seconds kJanelaDaRajada{10};

// An address the seller's own browser may get: http, https and mailto only.
bool vai_para_o_navegador(std::string_view endereco);

// What a frame inside a page may load: web documents (http, https), blob: and about: ones;
// never a scheme that would start a program of the system.
bool quadro_pode_carregar(std::string_view endereco);

// Account views: the main frame stays on the WhatsApp Web origin (its blob: documents and
// about:blank included); other web addresses go to the seller's browser; a new window is never
// ours.
plataforma::DestinoDaNavegacao navegacao_da_conta(std::string_view origem_do_whatsapp,
                                                  const plataforma::PedidoDeNavegacao& pedido);
// App views: only the app's own documents.
plataforma::DestinoDaNavegacao navegacao_do_app(const plataforma::PedidoDeNavegacao& pedido);

// Account views: notifications and the microphone for a top document on the WhatsApp Web
// origin; the camera and everything else refused.
bool permissao_da_conta(std::string_view origem_do_whatsapp, const plataforma::PedidoDePermissao& pedido);

// A file name from what a server or page proposed: its last path component, without control
// characters (C0 and C1), Unicode format characters (direction overrides and the invisible
// ones), characters other systems refuse, leading dots or trailing dots and spaces (also after
// the length cut); a Windows device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an
// extension) gets "_" in front; "download" when nothing is left.
std::string nome_de_arquivo_seguro(std::string_view sugerido);
// Creates, in `pasta`, a new empty file for a download and returns its path: the safe name, or
// the name with " (1)", " (2)" … before the extension when it is taken. Never overwrites.
Resultado<std::filesystem::path> reservar_download(const std::filesystem::path& pasta,
                                                   std::string_view nome_sugerido);

// A download may take at most this, and never the disk's last kMargemDoDisco.
inline constexpr std::uint64_t kTamanhoMaximoDoDownload = 2ull * 1024 * 1024 * 1024;
inline constexpr std::uint64_t kMargemDoDisco = 100ull * 1024 * 1024;
// min(kTamanhoMaximoDoDownload, the free space of the file's disk less kMargemDoDisco).
std::uint64_t limite_do_download(const std::filesystem::path& destino);
// The same rule for `livre` bytes free.
std::uint64_t limite_com_espaco_livre(std::uint64_t livre);

// The host's own work for an account view's policy.
struct AcoesDaConta {
    std::string conta;  // names the view in its log lines
    std::function<std::filesystem::path()> pasta_de_downloads;
    std::function<void(const std::filesystem::path&, bool concluido)> ao_terminar_download;
    std::function<void(const std::filesystem::path&)> ao_passar_do_limite;
    std::function<void(const plataforma::NotificacaoDaPagina&)> notificar;
    // The notices' timer (a burst merged shows when its window ends) and the clock of the limits.
    std::function<void(std::chrono::steady_clock::duration, std::function<void()>)> agendar;
    Relogio relogio = std::chrono::steady_clock::now;
};
std::shared_ptr<const plataforma::PoliticaDaWebview> politica_da_conta(std::string origem_do_whatsapp,
                                                                        bool ferramentas_de_desenvolvedor,
                                                                        AcoesDaConta acoes);
// The app's own views: no downloads, no permissions, no notifications; developer tools as
// before.
std::shared_ptr<const plataforma::PoliticaDaWebview> politica_do_app();

// MIRU_CLIENTE_DEVTOOLS=1 turns the account views' developer tools on.
bool ferramentas_nas_contas();

// The page messages of one account view that the host takes: from the view's top document,
// while it is on the WhatsApp Web origin, at most kTamanhoMaximoDaMensagem bytes, within the
// view's budget of messages and bytes a second. The rest is dropped, with at most one log line
// per view per minute and kind; another view's messages never pay for it.
class FiltroDeMensagens {
public:
    FiltroDeMensagens(std::string conta, std::string origem_do_whatsapp,
                      Relogio relogio = std::chrono::steady_clock::now);

    bool aceitar(const plataforma::MensagemDaPagina& mensagem);
    // A "confirmacao" with more than kIdsPorConfirmacao ids, cut to the first ones (logged);
    // nullopt when the text passes as it is.
    std::optional<std::string> cortar(const std::string& texto);

private:
    void recusar(std::string_view tipo, const std::string& motivo);

    std::string conta_;
    std::string origem_do_whatsapp_;
    Relogio relogio_;
    RegistroLimitado registro_;
    Balde mensagens_{kRajadaDeMensagens, kMensagensPorSegundo};
    Balde bytes_{kRajadaDeBytes, kBytesPorSegundo};
};

}  // namespace miru::webview
