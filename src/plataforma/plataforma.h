#pragma once
// The platform seam: everything the host needs from windows, webviews, the tray, notifications,
// the single-instance lock and the folders of the operating system. Nothing outside
// src/plataforma/ names a toolkit; a backend implements Plataforma (gtk/ and win32/ for real
// windows, simulada/ for tests). Every member is pure: a backend that lacks one does not build,
// and where a platform truly cannot do a thing its own override says so in the log.
//
// Threads: every method runs on the UI thread unless it says otherwise; other threads reach it
// through no_fio_da_ui().
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "comum/resultado.h"

namespace miru::plataforma {

using json = nlohmann::json;

// Logical (device-independent) pixels, relative to the window's client area.
struct Retangulo {
    double x = 0;
    double y = 0;
    double largura = 0;
    double altura = 0;
    bool operator==(const Retangulo&) const = default;
};

struct PedidoDeAutenticacao {
    std::string endereco;  // the address that asked ("host:port" for a proxy on WebKit)
    bool do_proxy = false; // true when the challenge comes from the proxy, not the site
    // The same challenge again after an answer: the credentials given were refused. nullopt
    // where the engine does not say (WebView2).
    std::optional<bool> nova_tentativa;
};

struct CredenciaisBasicas {
    std::string usuario;
    std::string senha;
};

// What a view does with a challenge: cancel it, answer it, or leave it to the engine's own
// handling (its password dialog).
struct RespostaDeAutenticacao {
    enum class Tipo { cancelar, responder, do_motor } tipo = Tipo::cancelar;
    CredenciaisBasicas credenciais;  // with `responder`

    static RespostaDeAutenticacao cancelar() { return {}; }
    static RespostaDeAutenticacao do_motor() { return {Tipo::do_motor, {}}; }
    static RespostaDeAutenticacao responder(CredenciaisBasicas c) { return {Tipo::responder, std::move(c)}; }
};

// --- The account boundary and the browser behaviours of a view ---
// A page message with where it came from. Only the view's own top document can post with
// `do_documento_principal` true (a frame's post arrives with it false, to be dropped and logged).
struct MensagemDaPagina {
    std::string texto;
    bool do_documento_principal = false;
    std::string endereco;  // the committed address of the top document when it was posted
};

enum class DestinoDaNavegacao { na_webview, no_navegador, recusada };

struct PedidoDeNavegacao {
    std::string endereco;
    bool nova_janela = false;  // target=_blank, window.open: never a window of ours
};

struct PedidoDeDownload {
    std::string endereco;
    std::string nome_sugerido;  // as the server or the page proposed it: not a safe file name
};

enum class TipoDePermissao { notificacoes, microfone, camera, outra };

struct PedidoDePermissao {
    TipoDePermissao tipo = TipoDePermissao::outra;
    std::string endereco;  // the committed address of the view's top document
};

struct NotificacaoDaPagina {
    std::string titulo;
    std::string corpo;
    std::function<void()> clicar;  // tells the page its notification was clicked (UI thread)
};

// What a view may do beyond showing its documents, decided by the core and fixed at creation (so
// the first document is already under it). A missing callback refuses: no navigation off the
// first address's origin, no download, no permission, no notification.
struct PoliticaDaWebview {
    // The main frame's documents and every request for a new window.
    std::function<DestinoDaNavegacao(const PedidoDeNavegacao&)> navegar;
    // A download's destination, a file the callback created for it; nullopt refuses it.
    std::function<std::optional<std::filesystem::path>(const PedidoDeDownload&)> baixar;
    std::function<void(const std::filesystem::path&, bool concluido)> ao_terminar_download;
    // The most bytes the download into `destino` may take (asked as it starts); past it, the
    // backend cancels it and tells ao_passar_do_limite before its end.
    std::function<std::uint64_t(const std::filesystem::path& destino)> limite_do_download;
    std::function<void(const std::filesystem::path&)> ao_passar_do_limite;
    // Refusals the backend itself makes (a frame's download, a message kept back in the bridge):
    // logged under the view's limit per kind.
    std::function<void(std::string_view tipo, const std::string& linha)> recusar;
    std::function<bool(const PedidoDePermissao&)> permitir;
    // Origins whose documents may show notifications without asking (a frame of another origin
    // that asks reaches `permitir`).
    std::vector<std::string> origens_com_notificacoes;
    std::function<void(const NotificacaoDaPagina&)> notificar;
    bool ferramentas_de_desenvolvedor = false;
    bool microfone = false;  // media streams at all (getUserMedia exists in the page)
    // Spell checking of what is typed in the page, in these languages ("pt_BR"); none: off.
    std::vector<std::string> idiomas_da_ortografia;
};

// The page's web process changed: it ended (`motivo` says why, for the log and the seller) or it
// stopped or started answering the host again.
enum class MudancaDoProcesso { terminou, sem_resposta, respondendo };
enum class FimDoProcesso { falha, memoria, encerrado };
struct EventoDoProcesso {
    MudancaDoProcesso mudanca = MudancaDoProcesso::terminou;
    FimDoProcesso fim = FimDoProcesso::falha;  // when it ended
    // When it stopped answering: how long it had already been silent when that was seen (the
    // backend's question that went unanswered was asked that long ago; zero when not known).
    std::chrono::milliseconds calada_ha{0};
};

// A function body run in the top document with text arguments bound to the names given. A
// backend that can pass them as data compiles the one body once for every call; by default the
// call is written out as one script (como_script) and run as such.
struct ChamadaNaPagina {
    std::string_view corpo;  // a constant of the program
    std::vector<std::pair<std::string, std::string>> argumentos;  // name, value
};
// "(function(nome,...){corpo})("valor",...)"
std::string como_script(const ChamadaNaPagina& chamada);

class Webview {
public:
    virtual ~Webview() = default;
    virtual const std::string& rotulo() const = 0;

    // Added for the documents that load from now on, in every frame (scripts guard themselves).
    virtual Resultado<void> adicionar_script_de_inicio(const std::string& script) = 0;
    // Runs in the top document; the outcome is not reported.
    virtual void executar_script(const std::string& script) = 0;
    // The same for a function body and its arguments.
    virtual void chamar(const ChamadaNaPagina& chamada) = 0;
    // Page messages posted with window.chrome.webview.postMessage; non-strings never arrive.
    virtual Resultado<void> ao_receber_mensagem(std::function<void(const std::string&)> tratador) = 0;
    // Basic-authentication challenges. A view without a handler cancels every challenge.
    virtual Resultado<void> ao_pedir_autenticacao(
        std::function<RespostaDeAutenticacao(const PedidoDeAutenticacao&)> tratador) = 0;

    virtual void mostrar() = 0;
    virtual void esconder() = 0;
    virtual void focar() = 0;
    virtual void posicionar(const Retangulo& r) = 0;
    virtual void fechar() = 0;
    virtual bool fechada() const = 0;
    // Asked before fechar(): `liberado` runs once on the UI thread when, after the close, the
    // view's browser no longer holds files of its profile folder, so the folder can be deleted.
    // (A browser may keep them open for a while after its view closed.)
    virtual void ao_liberar_perfil(std::function<void()> liberado) = 0;

    // The page's document title, at every change (the account pages' unread count rides on it).
    virtual Resultado<void> ao_mudar_titulo(std::function<void(const std::string&)> tratador) = 0;
    // --- The account boundary ---
    // Every page message with its sender (see MensagemDaPagina). A backend that cannot tell the
    // top document from a frame must fail here (and say so), so the view gets no messages.
    virtual Resultado<void> ao_receber_mensagem_da_pagina(std::function<void(const MensagemDaPagina&)> tratador) = 0;
    // The address of the document that the top frame committed last ("" before the first).
    virtual std::string endereco_confirmado() const = 0;
    // Each document the top frame commits, a reload of the same address included (a same-document
    // navigation is none): what the page had running belongs to the document that is gone.
    virtual Resultado<void> ao_novo_documento(std::function<void()> tratador) = 0;

    // --- The page's web process ---
    // When the process that runs the page ends (a crash, a memory limit, encerrar_processo()) or
    // stops or starts answering again. The view stays on screen, blank, until recarregar().
    virtual Resultado<void> ao_mudar_processo(std::function<void(const EventoDoProcesso&)> tratador) = 0;
    // Loads the current address again, in a new process where the last one ended.
    virtual void recarregar() = 0;
    // Ends the page's process (one that stopped answering); ao_mudar_processo then says so.
    virtual void encerrar_processo() = 0;

    // --- The seller's own settings of an account view ---
    // The page's zoom (1.0 is its own size; text and layout scale together).
    virtual void definir_zoom(double fator) = 0;
    // Silences every sound the page plays (a quiet number's notification sounds among them).
    virtual void silenciar(bool sem_som) = 0;
};

class Janela {
public:
    virtual ~Janela() = default;
    virtual const std::string& rotulo() const = 0;
    virtual void mostrar() = 0;
    virtual void focar() = 0;
    // Closes at once, with no close request to its pages.
    virtual void destruir() = 0;
    virtual bool destruida() const = 0;
    // The title the desktop shows for the window (the unread total rides on it).
    virtual void definir_titulo(const std::string& titulo) = 0;
};

struct OpcoesJanela {
    std::string rotulo;
    std::string titulo;
    double largura = 800;
    double altura = 600;
    double largura_minima = 0;
    double altura_minima = 0;
};

struct OpcoesWebview {
    std::string rotulo;
    std::string url;
    // Own browser profile (cookies, storage, cache). Unset: the application's shared profile.
    std::optional<std::filesystem::path> pasta_de_perfil;
    // Extra browser arguments; a backend applies what it understands (the proxy server here).
    std::optional<std::string> argumentos_do_navegador;
    Retangulo retangulo;
    // Keep position and size in proportion to the window's client area when it is resized.
    bool segue_a_janela = false;
    // Navigation, downloads, permissions and notifications; null: the closed defaults above.
    std::shared_ptr<const PoliticaDaWebview> politica;
};

// A key pressed anywhere in a window, before any page sees it. `tecla` is the key itself,
// whatever the layout's shift level makes of it: "1".."9" and "0" (the keypad's too), "Tab",
// "PageDown", "PageUp", "F1", "N" (letters upper-case), "+" (also "="), "-", "/".
struct TeclaPressionada {
    std::string tecla;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;  // Alt, AltGr, the Windows and Command keys: none of our chords use them
    std::string rotulo;  // the webview that has the keyboard ("" when none)
};

// An app page calling a host command.
struct Invocacao {
    std::string comando;
    json argumentos;        // always an object
    std::string rotulo;     // label of the calling webview
    std::string origem;     // origin of the calling page, e.g. "miru://app"
};

// A request for a file of the app's own pages (miru://app/...), or for the backend through them.
struct PedidoDePagina {
    std::string metodo;
    std::string caminho;  // path and query, starting with "/"
    std::vector<std::pair<std::string, std::string>> cabecalhos;
    std::string corpo;
    // The origin of the committed document of the view that asked ("" when unknown).
    std::string origem{};
};

struct RespostaDePagina {
    int status = 200;
    std::string tipo;  // content type
    std::vector<std::pair<std::string, std::string>> cabecalhos;
    std::string corpo;
};

// An update package whose signature was checked against the application's update key.
struct PacoteDeAtualizacao {
    std::string versao;  // the published version it carries
    std::string bytes;
};

// What an install left to the seller: empty when nothing (the version runs from the next start);
// otherwise the install itself, started from the notice. It blocks while the system asks for the
// administrator's password (any thread but the UI's), and its error is a sentence for the seller.
using PassoDaVendedora = std::function<Resultado<void>()>;

// An item with an empty id and text is a separator.
struct ItemDeMenu {
    std::string id;
    std::string texto;
};

struct OpcoesBandeja {
    std::string id;
    std::string dica;
    std::string icone_png;  // the PNG bytes of the icon
    std::vector<ItemDeMenu> itens;
    std::function<void(const std::string& id)> ao_escolher;  // UI thread
};

class Plataforma {
public:
    virtual ~Plataforma() = default;

    // The scheme and origin of the app's own pages ("miru://app").
    static constexpr const char* kOrigemDoApp = "miru://app";

    // --- Any thread ---
    // Queues work for the UI thread; false once the loop can no longer take work.
    virtual bool no_fio_da_ui(std::function<void()> tarefa) = 0;

    // --- Set-up (before executar) ---
    // Serves miru://app/...; runs on the UI thread. The reply may be sent later from any thread.
    // An error fails the request as a network failure would (the page's fetch rejects).
    using Responder = std::function<void(Resultado<RespostaDePagina>)>;
    virtual void servir_paginas(std::function<void(const PedidoDePagina&, Responder)> servidor) = 0;
    // Host commands from the app pages; the handler decides what is allowed.
    virtual void ao_invocar(std::function<Resultado<json>(const Invocacao&)> tratador) = 0;

    // --- The page's way to the backend (UI thread) ---
    // Sends a page request to `endereco` (an absolute http:// or https:// address) and answers
    // with what the backend said, status, headers and body as they came. The backend's cookies
    // live in a jar in the app data folder that only the user can read, so they survive restarts
    // (the page's own scheme keeps no cookies). An error means the backend could not be reached.
    virtual void encaminhar_ao_backend(const std::string& endereco, const PedidoDePagina& pedido,
                                       Responder responder) = 0;
    // Drops every cookie that jar keeps for the page (a sign-out on this machine: the backend's
    // refresh cookie must not sign the next person in). `endereco`: the backend's base address.
    virtual Resultado<void> apagar_cookies_do_backend(const std::string& endereco) = 0;

    // --- Windows and webviews (UI thread) ---
    // A window with one webview filling it (the webview gets the window's label): a plain window
    // and its one webview that follows the window's size.
    Resultado<std::shared_ptr<Janela>> criar_janela_com_webview(
        const OpcoesJanela& janela, const std::string& url,
        std::shared_ptr<const PoliticaDaWebview> politica = nullptr);
    // A plain window that holds child webviews.
    virtual Resultado<std::shared_ptr<Janela>> criar_janela(const OpcoesJanela& janela) = 0;
    // A child webview of a window. Fails when a webview with that label exists.
    virtual Resultado<std::shared_ptr<Webview>> criar_webview(const std::string& rotulo_da_janela,
                                                              const OpcoesWebview& opcoes) = 0;
    virtual std::shared_ptr<Janela> janela(const std::string& rotulo) = 0;
    virtual std::shared_ptr<Webview> webview(const std::string& rotulo) = 0;

    // Keys pressed in the shell window go here first; true keeps a key from the page (it was a
    // shortcut of the host's). Set-up.
    virtual void ao_teclar(std::function<bool(const TeclaPressionada&)> tratador) = 0;

    // Emits an application event to every app page.
    virtual void emitir(const std::string& evento, const json& carga) = 0;

    // --- Tray and notifications (UI thread) ---
    virtual Resultado<void> criar_bandeja(const OpcoesBandeja& opcoes) = 0;
    // A desktop notification; `ao_clicar` (may be empty) runs on the UI thread when the seller
    // clicks it.
    virtual void notificar(const std::string& titulo, const std::string& corpo,
                           std::function<void()> ao_clicar) = 0;
    // Replaces the tray's tooltip and menu items (the numbers' states change while it lives);
    // the choice still goes to the `ao_escolher` given at creation. Fails before criar_bandeja.
    virtual Resultado<void> atualizar_bandeja(const std::string& dica, const std::vector<ItemDeMenu>& itens) = 0;

    // --- The seller's own browser (UI thread) ---
    // Opens an address in the default web browser of the user, outside the application.
    virtual void abrir_no_navegador(const std::string& endereco) = 0;

    // --- Downloads (any thread) ---
    // The user's own Downloads folder; empty when the backend knows none (downloads are refused).
    virtual std::filesystem::path pasta_de_downloads() = 0;

    // --- Self-update (any thread: the update task calls it from the async runtime) ---
    // Installs a verified package so that its version runs from the next start on, and returns;
    // the running process goes on. The error text says why it could not be installed. When the
    // system needs its administrator, the package is only kept and the step the seller starts
    // from the notice comes back (see PassoDaVendedora). (Linux: the package is the client's
    // Debian package, installed through pkexec and apt-get, see atualizacao/instalacao.h.
    // Windows: the installer, which must replace the running program, is kept and run when the
    // client ends or starts next, see win32/atualizacao_pendente.h; nothing is left to the seller.)
    virtual Resultado<PassoDaVendedora> instalar_atualizacao(const PacoteDeAtualizacao& pacote) = 0;
    // Whether instalar_atualizacao could install at all, asked before a package is downloaded.
    virtual Resultado<void> pode_instalar_atualizacao() = 0;

    // --- Single instance (before executar) ---
    // True when this process is the only one of `id_do_app` for this user; the callback then runs
    // on the UI thread at every later start. False after handing over to the running process.
    virtual Resultado<bool> instancia_unica(const std::string& id_do_app,
                                            std::function<void()> segunda_partida) = 0;

    // --- Folders (any thread) ---
    virtual std::optional<std::filesystem::path> pasta_de_dados(const std::string& id_do_app) = 0;
    // What must stay on this machine, never follow the user to a file server (the browser
    // profiles): Windows' local application data; elsewhere the data folder itself.
    virtual std::optional<std::filesystem::path> pasta_local(const std::string& id_do_app) = 0;
    virtual std::filesystem::path pasta_temporaria() = 0;

    // --- The machine's network and sleep (set-up) ---
    // `aviso` runs on the UI thread each time the network changed or the machine woke from sleep,
    // when open connections may be dead without either end having been told. A backend that
    // cannot tell never calls it, and says so once.
    virtual void ao_mudar_de_rede_ou_despertar(std::function<void()> aviso) = 0;

    // --- Diagnostics (any thread) ---
    // The web engine and its version, as the start's log line names it ("WebKitGTK 2.50.1").
    virtual std::string motor_web() = 0;

    // --- Process (UI thread) ---
    // Runs the event loop; returns the exit code (0 when the last window closed).
    virtual int executar() = 0;
    virtual void sair(int codigo) = 0;
};

}  // namespace miru::plataforma
