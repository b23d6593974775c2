#pragma once
// The real backend: GTK 3 windows with WebKitGTK 4.1 webviews. Everything here runs on the GLib
// main loop's thread (the UI thread) except no_fio_da_ui().
#include <atomic>
#include <map>
#include <mutex>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "plataforma/plataforma.h"

struct _AppIndicator;  // libayatana-appindicator's, kept out of this header

namespace miru::plataforma::posix {
class InstanciaUnica;
}

namespace miru::plataforma::gtk {

class PlataformaGtk;

class WebviewGtk final : public Webview {
public:
    WebviewGtk(PlataformaGtk& dona, std::string rotulo, WebKitWebView* vista, bool do_app,
               bool preenche_a_janela, std::shared_ptr<const PoliticaDaWebview> politica,
               std::string segredo);
    ~WebviewGtk() override;

    const std::string& rotulo() const override { return rotulo_; }
    Resultado<void> adicionar_script_de_inicio(const std::string& script) override;
    void executar_script(const std::string& script) override;
    void chamar(const ChamadaNaPagina& chamada) override;
    Resultado<void> ao_receber_mensagem(std::function<void(const std::string&)> tratador) override;
    Resultado<void> ao_pedir_autenticacao(
        std::function<RespostaDeAutenticacao(const PedidoDeAutenticacao&)> t) override;
    void mostrar() override;
    void esconder() override;
    void focar() override;
    void posicionar(const Retangulo& r) override;
    void fechar() override;
    bool fechada() const override { return vista_ == nullptr; }
    void ao_liberar_perfil(std::function<void()> liberado) override;
    Resultado<void> ao_mudar_titulo(std::function<void(const std::string&)> tratador) override;
    Resultado<void> ao_receber_mensagem_da_pagina(std::function<void(const MensagemDaPagina&)> t) override;
    std::string endereco_confirmado() const override { return endereco_confirmado_; }
    Resultado<void> ao_novo_documento(std::function<void()> tratador) override;
    Resultado<void> ao_mudar_processo(std::function<void(const EventoDoProcesso&)> tratador) override;
    void recarregar() override;
    void encerrar_processo() override;
    void definir_zoom(double fator) override;  // teclado_gtk.cpp
    void silenciar(bool sem_som) override;

    WebKitWebView* vista() const { return vista_; }
    bool do_app() const { return do_app_; }
    // The committed document's origin as scheme://host ("" before the first document).
    std::string origem() const;
    void ao_ser_destruida();  // the widget went away
    void aplicar_visibilidade();

    std::function<void(const std::string&)> ao_receber;
    std::function<void(const MensagemDaPagina&)> ao_receber_da_pagina;
    std::function<RespostaDeAutenticacao(const PedidoDeAutenticacao&)> ao_autenticar;
    std::function<void(const std::string&)> ao_mudar_titulo_;
    std::function<void()> ao_novo_documento_;

    // The account boundary (politica_gtk.cpp).
    const std::shared_ptr<const PoliticaDaWebview>& politica() const { return politica_; }
    PlataformaGtk& dona() { return dona_; }
    void receber_mensagem(std::string texto);  // from the page's message handler
    void documento_confirmado();               // the top frame committed a document
    // A refusal caused by the page, logged under the policy's limit per kind.
    void recusar(std::string_view tipo, const std::string& linha) const;
    DestinoDaNavegacao decidir_navegacao(const PedidoDeNavegacao& pedido) const;

private:
    void ligar_politica();
    // The account views' TLS failures, in the log under the policy's limit (falhas_tls_gtk.cpp).
    void ligar_falhas_de_tls();
    // The page's process (processo_gtk.cpp): its end, and whether it still answers.
    void ligar_processo();
    void desligar_processo();
    void sondar();
    void avisar_processo(const EventoDoProcesso& evento);
    // `calada_ha`: how long the page had been silent when that was seen (our unanswered probe's age).
    void mudar_resposta(bool respondendo, std::chrono::milliseconds calada_ha = {});

    PlataformaGtk& dona_;
    std::string rotulo_;
    WebKitWebView* vista_;
    bool do_app_;
    bool preenche_a_janela_;
    bool mostrada_ = true;     // the layout's choice (a new view is shown)
    bool area_vazia_ = false;  // an empty rectangle hides it whatever the layout chose
    std::shared_ptr<const PoliticaDaWebview> politica_;
    std::string segredo_;              // only the top frame's message path knows it
    std::string endereco_confirmado_;  // the top document committed last
    std::function<void(const EventoDoProcesso&)> ao_mudar_processo_;
    guint sonda_ = 0;          // the timer of the probe that asks the page to answer
    bool sondando_ = false;    // a probe went out and has not come back
    std::chrono::steady_clock::time_point sonda_enviada_;  // when that probe went out
    bool sem_resposta_ = false;
    std::shared_ptr<bool> viva_ = std::make_shared<bool>(true);  // probes' answers outlive nothing
    std::function<void()> ao_liberar_perfil_;
};

class JanelaGtk final : public Janela {
public:
    JanelaGtk(PlataformaGtk& dona, std::string rotulo, GtkWidget* janela, GtkWidget* camadas);
    const std::string& rotulo() const override { return rotulo_; }
    void mostrar() override;
    void focar() override;
    void destruir() override;
    bool destruida() const override { return janela_ == nullptr; }
    void definir_titulo(const std::string& titulo) override;

    GtkWidget* camadas() const { return camadas_; }  // a GtkOverlay
    void ao_ser_destruida();

private:
    PlataformaGtk& dona_;
    std::string rotulo_;
    GtkWidget* janela_;
    GtkWidget* camadas_;
};

class PlataformaGtk final : public Plataforma {
public:
    explicit PlataformaGtk(std::string id_do_app);
    ~PlataformaGtk() override;

    bool no_fio_da_ui(std::function<void()> tarefa) override;
    void servir_paginas(std::function<void(const PedidoDePagina&, Responder)> servidor) override;
    void ao_invocar(std::function<Resultado<json>(const Invocacao&)> tratador) override;
    void encaminhar_ao_backend(const std::string& endereco, const PedidoDePagina& pedido,
                               Responder responder) override;
    Resultado<void> apagar_cookies_do_backend(const std::string& endereco) override;
    Resultado<std::shared_ptr<Janela>> criar_janela(const OpcoesJanela& janela) override;
    Resultado<std::shared_ptr<Webview>> criar_webview(const std::string& rotulo_da_janela,
                                                      const OpcoesWebview& opcoes) override;
    std::shared_ptr<Janela> janela(const std::string& rotulo) override;
    std::shared_ptr<Webview> webview(const std::string& rotulo) override;
    void emitir(const std::string& evento, const json& carga) override;
    void ao_teclar(std::function<bool(const TeclaPressionada&)> tratador) override;
    Resultado<void> criar_bandeja(const OpcoesBandeja& opcoes) override;
    void notificar(const std::string& titulo, const std::string& corpo,
                   std::function<void()> ao_clicar) override;
    Resultado<void> atualizar_bandeja(const std::string& dica, const std::vector<ItemDeMenu>& itens) override;
    void abrir_no_navegador(const std::string& endereco) override;
    std::filesystem::path pasta_de_downloads() override;
    Resultado<PassoDaVendedora> instalar_atualizacao(const PacoteDeAtualizacao& pacote) override;
    Resultado<void> pode_instalar_atualizacao() override;
    Resultado<bool> instancia_unica(const std::string& id_do_app,
                                    std::function<void()> segunda_partida) override;
    std::optional<std::filesystem::path> pasta_de_dados(const std::string& id_do_app) override;
    std::optional<std::filesystem::path> pasta_local(const std::string& id_do_app) override;
    std::filesystem::path pasta_temporaria() override;
    int executar() override;
    void sair(int codigo) override;
    void ao_mudar_de_rede_ou_despertar(std::function<void()> aviso) override;
    std::string motor_web() override;

    // Used by the pieces of this backend.
    void janela_destruida(const std::string& rotulo);
    void webview_destruida(const std::string& rotulo);
    void atender_esquema(WebKitURISchemeRequest* pedido);
    void atender_invocacao(WebviewGtk& origem, JSCValue* valor, WebKitScriptMessageReply* resposta);
    WebviewGtk* webview_da_vista(WebKitWebView* vista);
    // The menu the tray's indicator publishes now (null without a tray): what the desktop shows.
    GtkMenu* menu_publicado() const;

private:
    // Every key pressed in the window goes to ao_teclar_ first (teclado_gtk.cpp).
    void ligar_teclado(GtkWidget* janela);
    // The tray's menu with one entry per item; the choice goes to the tray's ao_escolher.
    GtkWidget* menu_da_bandeja(const std::vector<ItemDeMenu>& itens);
    WebKitWebContext* contexto_do_app();
    SoupSession* sessao_do_backend();
    Resultado<WebKitWebView*> nova_vista(const OpcoesWebview& opcoes, bool do_app, const std::string& segredo);

    std::string id_do_app_;
    std::atomic<bool> aceitando_{true};
    bool rodando_ = false;
    int codigo_ = 0;
    WebKitWebContext* contexto_do_app_ = nullptr;
    SoupSession* sessao_do_backend_ = nullptr;
    std::function<void(const PedidoDePagina&, Responder)> servidor_;
    std::function<Resultado<json>(const Invocacao&)> tratador_;
    std::function<bool(const TeclaPressionada&)> ao_teclar_;
    std::map<std::string, std::shared_ptr<JanelaGtk>> janelas_;
    std::map<std::string, std::shared_ptr<WebviewGtk>> webviews_;
    struct Bandeja {
        ::_AppIndicator* indicador = nullptr;
        GtkWidget* menu = nullptr;
        OpcoesBandeja opcoes;
    };
    std::unique_ptr<Bandeja> bandeja_;
    std::function<void()> segunda_partida_;
    std::unique_ptr<posix::InstanciaUnica> instancia_;
    // The process's own temporary folder (0700, made on first use, removed with the platform).
    std::once_flag pasta_temporaria_feita_;
    std::filesystem::path pasta_temporaria_;
    // The network and sleep watch (rede_gtk.cpp).
    struct VigiaDeRede;
    friend struct VigiaDeRede;
    std::shared_ptr<VigiaDeRede> vigia_de_rede_;  // shared: its type is complete only there
};

// The scripts this backend injects (the app bridge's: plataforma/ponte_do_app.h).
// Page messages: window.chrome.webview.postMessage in the top document's own world, handed on
// to a script world of the bridge's (kMundoDaPonte, top frame only) that alone sees the message
// handler and signs every message with the view's secret. Frames never see the handler.
inline constexpr const char* kMundoDaPonte = "miru-ponte";
std::string script_do_chrome_webview();
std::string script_da_ponte_isolada(const std::string& segredo);
std::string novo_segredo();

// piso_tls_gtk.cpp: the TLS floor of this process and every process it starts (called before
// gtk_init, before any thread or TLS connection exists).
void fixar_piso_tls_do_processo();

// cursor_gtk.cpp: a steady text caret in every webview (called once, after gtk_init).
void cursor_sem_piscar();

// politica_gtk.cpp: what every web context gets before its first view (the web-process sandbox,
// downloads under the views' policies) and, for an account's own context, its notification
// origins.
void preparar_contexto(PlataformaGtk& dona, WebKitWebContext* contexto, const PoliticaDaWebview* politica);

}  // namespace miru::plataforma::gtk
