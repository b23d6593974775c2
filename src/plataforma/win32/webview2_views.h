#pragma once
// The webviews of the Win32 backend, on Microsoft Edge WebView2. One browser environment per
// account (its own user data folder, the proxy's browser arguments), one shared by the app's own
// views (the miru: scheme registered in it); an ICoreWebView2Controller per view, as a child of
// its window. Everything here runs on the UI thread.
//
// Each view lives in a container child window of its own (WS_CLIPSIBLINGS), the controller's
// parent: the runtime stacks its controllers' windows in creation order, so a view made after
// another (or made again) would sit under it. The containers carry the z-order instead, set by
// this backend: the views the layout places (the accounts) above the ones that fill the window.
//
// WebView2 creates its controllers asynchronously, while the seam hands a webview back at once:
// until the controller is ready a view keeps what it was asked (scripts, handlers, visibility,
// rectangle) and applies it, in order, before it navigates to its first address.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/plataforma.h"
#include "plataforma/win32/webview2_com.h"

namespace miru::plataforma::win32 {

// What a new view's environment is made of.
struct PedidoDeAmbiente {
    std::filesystem::path pasta_de_dados;             // WebView2 user data folder
    std::optional<std::string> argumentos_do_navegador;
    bool esquema_do_app = false;                      // register miru: (the app's own views)
    // The environment's language ("pt-BR"), which its spell checker follows; "" the system's.
    std::string idioma;
};

// Creates environments and controllers: the WebView2 loader in the client, a fake in tests.
class FabricaDeWebView2 {
public:
    virtual ~FabricaDeWebView2() = default;
    using Pronto = std::function<void(HRESULT, ComPtr<ICoreWebView2Environment>,
                                      ComPtr<ICoreWebView2Controller>)>;
    // `pronto` runs on the UI thread, later, exactly once.
    virtual void criar(const PedidoDeAmbiente& pedido, HWND pai, Pronto pronto) = 0;
    // The environment of this user data folder is going away (its profile is to be deleted): a
    // later view of the folder gets a new one.
    virtual void esquecer_ambiente(const std::filesystem::path& pasta) = 0;
};

// The client's: WebView2Loader.dll beside the executable, environments kept per user data folder.
std::unique_ptr<FabricaDeWebView2> fabrica_do_carregador();
// The options it creates an environment with.
ComPtr<ICoreWebView2EnvironmentOptions> opcoes_do_ambiente(const PedidoDeAmbiente& pedido);
// The version of the WebView2 SDK this build was made with (its WebView2EnvironmentOptions.h).
extern const wchar_t* const kVersaoDoSdkWebView2;

class ViewsWebView2;

class WebviewWebView2 final : public Webview, public std::enable_shared_from_this<WebviewWebView2> {
public:
    WebviewWebView2(ViewsWebView2& dona, OpcoesWebview opcoes, bool do_app);

    const std::string& rotulo() const override { return opcoes_.rotulo; }
    Resultado<void> adicionar_script_de_inicio(const std::string& script) override;
    void executar_script(const std::string& script) override;
    void chamar(const ChamadaNaPagina& chamada) override;
    Resultado<void> ao_receber_mensagem(std::function<void(const std::string&)> tratador) override;
    // WebView2 raises WebMessageReceived for the top-level document only: every message it gives
    // is the top document's, with the address WebView2 reports for it.
    Resultado<void> ao_receber_mensagem_da_pagina(std::function<void(const MensagemDaPagina&)> t) override;
    std::string endereco_confirmado() const override { return endereco_atual(); }
    // ContentLoading: raised for each new top document, never for a same-document navigation.
    Resultado<void> ao_novo_documento(std::function<void()> tratador) override;
    Resultado<void> ao_pedir_autenticacao(
        std::function<RespostaDeAutenticacao(const PedidoDeAutenticacao&)> t) override;
    void mostrar() override;
    void esconder() override;
    void focar() override;
    void posicionar(const Retangulo& r) override;
    void fechar() override;
    bool fechada() const override { return fechada_; }
    // webview2_processo.cpp: ProcessFailed; a view whose browser process went away (or whose
    // hung page the host ended) is made again on its environment, its scripts and handlers kept.
    Resultado<void> ao_mudar_processo(std::function<void(const EventoDoProcesso&)> tratador) override;
    void recarregar() override;
    void encerrar_processo() override;
    // Whether the page still runs scripts: the timer's tick (a test calls it itself).
    void sondar();
    // DocumentTitleChanged with get_DocumentTitle (numeros_win32.cpp).
    Resultado<void> ao_mudar_titulo(std::function<void(const std::string&)> tratador) override;
    // After BrowserProcessExited of the view's environment: only then are the folder's files free.
    void ao_liberar_perfil(std::function<void()> liberado) override;
    // ZoomFactor of the controller and IsMuted (ICoreWebView2_8), kept until it is there
    // (webview2_teclado.cpp).
    void definir_zoom(double fator) override;
    void silenciar(bool sem_som) override;

    bool do_app() const { return do_app_; }
    bool pronta() const { return webview_ != nullptr; }
    const OpcoesWebview& opcoes() const { return opcoes_; }
    // The address of the top document as WebView2 reports it ("" before the first).
    std::string endereco_atual() const;
    // Posts a JSON message to the top document (the app bridge's replies and events).
    void postar_json(const std::string& json);

    // The controller arrived (or failed): apply what was asked so far, then navigate.
    void ao_ficar_pronta(HRESULT hr, ComPtr<ICoreWebView2Environment> ambiente,
                         ComPtr<ICoreWebView2Controller> controlador);
    // Shown, with a controller, in a non-empty rectangle.
    bool pode_ter_o_foco() const { return controlador_ && visivel(); }
    // Gives the keyboard to the view (MoveFocus), when it can have it.
    bool tomar_o_foco();
    // The window's DPI changed or it moved: the bounds again, and the runtime told.
    void aplicar_retangulo();
    void avisar_posicao_da_janela();
    // The container: its z-order among the window's views (accounts on top), made under `pai`.
    void criar_recipiente(HWND pai);
    // Logical to device pixels for this view.
    double escala() const;
    void empilhar();
    HWND recipiente() const { return recipiente_; }

private:
    bool visivel() const;
    void aplicar_ajustes();        // webview2_politica.cpp
    void conceder_notificacoes();
    void ligar_eventos();          // each in the file of its job
    void ligar_mensagens();        // webview2_mensagens.cpp
    void ligar_documentos();       // webview2_mensagens.cpp
    void ligar_autenticacao();     // webview2_autenticacao.cpp
    void ligar_esquema();          // webview2_esquema.cpp
    void ligar_politica();         // webview2_politica.cpp
    void ligar_processo();         // webview2_processo.cpp
    void recriar();
    void parar_de_sondar();
    void ligar_titulo();           // numeros_win32.cpp
    void registrar_script(const std::string& script);
    void aplicar_visibilidade();
    void ligar_foco();
    // AcceleratorKeyPressed: the host's chords before the page (webview2_teclado.cpp).
    void ligar_teclado();
    void aplicar_zoom_e_som();
    void ligar_escala();
    // Closes the controller; with a profile to free, first waits for the browser process's exit.
    void fechar_controlador();
    void agendar_navegacao();
    // Where an address the view is asked to load goes (its policy, or its first origin only).
    DestinoDaNavegacao destino(const std::string& endereco, bool nova_janela) const;

    ViewsWebView2& dona_;
    OpcoesWebview opcoes_;
    bool do_app_;
    bool fechada_ = false;
    bool mostrada_ = true;
    bool navegou_ = false;
    bool foco_pedido_ = false;  // focar() before the controller was there
    std::filesystem::path pasta_de_dados_;
    std::function<void()> ao_liberar_perfil_;
    int scripts_a_confirmar_ = 0;
    Retangulo retangulo_;
    std::vector<std::string> scripts_pendentes_;
    std::vector<std::string> execucoes_pendentes_;
    std::function<void(const std::string&)> ao_receber_;
    std::function<void(const MensagemDaPagina&)> ao_receber_da_pagina_;
    std::function<RespostaDeAutenticacao(const PedidoDeAutenticacao&)> ao_autenticar_;
    std::function<void(const std::string&)> ao_mudar_titulo_;
    std::function<void()> ao_novo_documento_;
    bool autenticacao_pedida_ = false;
    std::function<void(const EventoDoProcesso&)> ao_mudar_processo_;
    std::vector<std::string> scripts_da_pagina_;  // every document-start script, for a new controller
    bool recriar_ = false;  // the controller is gone with its browser process: Reload cannot help
    UINT_PTR sonda_ = 0;    // the probe's timer
    bool sondando_ = false;
    bool sem_resposta_ = false;
    std::uint64_t geracao_da_sonda_ = 0;
    std::chrono::steady_clock::time_point sonda_enviada_;
    bool navegador_saiu_ = false;
    std::string endereco_de_volta_;  // where a view made again goes instead of its first address
    double zoom_ = 1.0;
    bool sem_som_ = false;
    HWND recipiente_ = nullptr;  // null under a parent that is not a window (tests)
    std::optional<bool> controlador_visivel_;  // as last given to the controller
    ComPtr<ICoreWebView2Environment> ambiente_;
    ComPtr<ICoreWebView2Controller> controlador_;
    ComPtr<ICoreWebView2> webview_;

    friend class ViewsWebView2;
};

// The webview half of the Win32 platform: the views, the app pages' scheme and host bridge.
class ViewsWebView2 {
public:
    // `escala(janela)`: the window's DPI scale (1.0 at 96 DPI).
    ViewsWebView2(Plataforma& plataforma, std::unique_ptr<FabricaDeWebView2> fabrica,
                  std::filesystem::path pasta_do_app, std::function<double(HWND)> escala);
    ~ViewsWebView2();

    Resultado<std::shared_ptr<Webview>> criar(HWND pai, const OpcoesWebview& opcoes);
    std::shared_ptr<Webview> webview(const std::string& rotulo) const;
    void emitir(const std::string& evento, const json& carga);
    void servir_paginas(std::function<void(const PedidoDePagina&, Plataforma::Responder)> servidor) {
        servidor_ = std::move(servidor);
    }
    void ao_invocar(std::function<Resultado<json>(const Invocacao&)> tratador) { tratador_ = std::move(tratador); }
    void ao_teclar(std::function<bool(const TeclaPressionada&)> tratador) { ao_teclar_ = std::move(tratador); }
    // A key a view's controller reported before its page: true when the host took it.
    bool teclar(const TeclaPressionada& tecla) const { return ao_teclar_ && ao_teclar_(tecla); }
    // The parent window went away: its views with it.
    void janela_destruida(HWND pai);
    // The parent's client area changed (logical pixels): views that follow it are resized.
    void janela_redimensionada(HWND pai, double largura, double altura);
    // The parent's scale changed: every view of it is placed again (also those the layout places).
    void janela_mudou_de_escala(HWND pai);
    // The parent moved: the runtime places its pop-ups (drop-downs, menus) from where it is now.
    void janela_movida(HWND pai);
    // The parent got the keyboard (activated, restored, brought forward): it goes on to the view
    // that had it last when that one is still shown, else to the view that fills the window.
    // False when no view of the window can take it.
    bool dar_o_foco(HWND pai);

    // The keyboard, as the views report it (UI thread).
    void view_focada(const WebviewWebView2& view);
    bool tem_o_foco(const WebviewWebView2& view) const;
    // Runs `liberado` when the environment's browser process has exited; false when the runtime
    // cannot tell (then nothing was kept).
    bool liberar_depois_da_saida(ComPtr<ICoreWebView2Environment> ambiente, std::function<void()> liberado);

    // Used by the views.
    Plataforma& plataforma() { return plataforma_; }
    double escala_de(HWND pai) const { return escala_ ? escala_(pai) : 1.0; }
    HWND pai_de(const std::string& rotulo) const;
    FabricaDeWebView2& fabrica() { return *fabrica_; }
    void atender_pedido_de_pagina(WebviewWebView2& view, ICoreWebView2WebResourceRequestedEventArgs* args);
    void atender_invocacao(WebviewWebView2& view, const std::string& json_da_pagina,
                           const std::string& origem);
    void view_fechada(const std::string& rotulo);
    // Asks the factory for a (new) controller of a view; its answer reaches ao_ficar_pronta.
    void pedir_controlador(const std::shared_ptr<WebviewWebView2>& view);

private:
    void responder(WebviewWebView2& view, ICoreWebView2WebResourceRequestedEventArgs* args,
                   const RespostaDePagina& r);

    Plataforma& plataforma_;
    std::unique_ptr<FabricaDeWebView2> fabrica_;
    std::filesystem::path pasta_do_app_;
    std::function<double(HWND)> escala_;
    std::function<void(const PedidoDePagina&, Plataforma::Responder)> servidor_;
    std::function<Resultado<json>(const Invocacao&)> tratador_;
    std::function<bool(const TeclaPressionada&)> ao_teclar_;
    struct Registro {
        std::shared_ptr<WebviewWebView2> view;
        HWND pai;
    };
    std::map<std::string, Registro> views_;
    std::map<HWND, std::string> focada_;  // per window, the view that had the keyboard last
    // Page requests waiting for the server's answer: their event args and deferrals stay here, on
    // the UI thread; only the number crosses to the thread that answers.
    struct PedidoPendente {
        std::weak_ptr<WebviewWebView2> view;
        ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
        ComPtr<ICoreWebView2Deferral> adiamento;
    };
    std::map<std::uint64_t, PedidoPendente> pedidos_pendentes_;
    struct Saida {
        ComPtr<ICoreWebView2Environment5> ambiente;
        EventRegistrationToken token;
        std::function<void()> liberado;
    };
    std::map<std::uint64_t, Saida> saidas_;  // environments whose browser is on its way out
    std::uint64_t proxima_saida_ = 1;
    std::uint64_t proximo_pedido_ = 1;
    void concluir_pedido(std::uint64_t id, const Resultado<RespostaDePagina>& resposta);
    std::shared_ptr<bool> viva_ = std::make_shared<bool>(true);
};

// The proxy server named by "--proxy-server=" in the browser arguments, as given.
std::optional<std::string> servidor_proxy(const std::optional<std::string>& argumentos);
// A challenge from `endereco` is the proxy's set in Windows itself (the user's Internet settings,
// when they name one; a script-chosen proxy cannot be told).
bool desafio_do_proxy_do_sistema(const std::string& endereco);

}  // namespace miru::plataforma::win32
