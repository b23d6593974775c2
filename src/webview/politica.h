#pragma once
// What the views may do besides showing their own documents: where they navigate, what they
// download, which permissions they get, which page messages the host takes. The decisions live
// here, toolkit-free; a backend asks them through plataforma::PoliticaDaWebview.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "comum/resultado.h"
#include "plataforma/plataforma.h"

namespace miru::webview {

// No page event comes near it; a bigger message is dropped before it is parsed.
inline constexpr std::size_t kTamanhoMaximoDaMensagem = 1024 * 1024;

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

// The host's own work for an account view's policy.
struct AcoesDaConta {
    std::string conta;  // names the view in its log lines
    std::function<std::filesystem::path()> pasta_de_downloads;
    std::function<void(const std::filesystem::path&, bool concluido)> ao_terminar_download;
    std::function<void(const plataforma::NotificacaoDaPagina&)> notificar;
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
// while it is on the WhatsApp Web origin, at most kTamanhoMaximoDaMensagem bytes. The rest is
// dropped, with at most one log line per view per minute.
class FiltroDeMensagens {
public:
    using Relogio = std::function<std::chrono::steady_clock::time_point()>;
    FiltroDeMensagens(std::string conta, std::string origem_do_whatsapp,
                      Relogio relogio = [] { return std::chrono::steady_clock::now(); });

    bool aceitar(const plataforma::MensagemDaPagina& mensagem);

private:
    void recusar(const std::string& motivo);

    std::string conta_;
    std::string origem_do_whatsapp_;
    Relogio relogio_;
    std::optional<std::chrono::steady_clock::time_point> ultimo_registro_;
    std::size_t caladas_ = 0;
};

}  // namespace miru::webview
