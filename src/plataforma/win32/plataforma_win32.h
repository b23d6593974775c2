#pragma once
// The Windows backend: Win32 windows sized in logical pixels (per-monitor DPI aware), the tray
// (Shell_NotifyIcon), notifications through the shell, the single-instance lock, the folders of
// the user; the webviews are WebView2's (webview2_views.h). Everything runs
// on the thread that created it (the UI thread) except no_fio_da_ui().
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include <windows.h>

#include "plataforma/plataforma.h"
#include "plataforma/win32/webview2_views.h"

namespace miru::plataforma::win32 {

class PlataformaWin32;

class JanelaWin32 final : public Janela {
public:
    JanelaWin32(std::string rotulo, HWND hwnd) : rotulo_(std::move(rotulo)), hwnd_(hwnd) {}
    const std::string& rotulo() const override { return rotulo_; }
    void mostrar() override;
    void focar() override;
    void destruir() override;
    bool destruida() const override { return hwnd_ == nullptr; }
    void definir_titulo(const std::string& titulo) override;  // numeros_win32.cpp

    HWND hwnd() const { return hwnd_; }
    void ao_ser_destruida() { hwnd_ = nullptr; }

private:
    std::string rotulo_;
    HWND hwnd_;
};

class PlataformaWin32 final : public Plataforma {
public:
    // exigir_webview2: windows are refused (and the seller told) without the WebView2 runtime.
    // Only the backend's own tests, which make windows without webviews, turn it off; they may
    // also give the views a factory of their own (the client's loads WebView2Loader.dll).
    explicit PlataformaWin32(bool exigir_webview2 = true, std::unique_ptr<FabricaDeWebView2> fabrica = nullptr);
    ~PlataformaWin32() override;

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
    Resultado<PassoDaVendedora> instalar_atualizacao(const PacoteDeAtualizacao& pacote) override;
    Resultado<void> pode_instalar_atualizacao() override;
    Resultado<bool> instancia_unica(const std::string& id_do_app,
                                    std::function<void()> segunda_partida) override;
    std::optional<std::filesystem::path> pasta_de_dados(const std::string& id_do_app) override;
    std::optional<std::filesystem::path> pasta_local(const std::string& id_do_app) override;
    std::filesystem::path pasta_temporaria() override;
    std::filesystem::path pasta_de_downloads() override;
    void ao_mudar_de_rede_ou_despertar(std::function<void()> aviso) override;
    std::string motor_web() override;
    int executar() override;
    void sair(int codigo) override;

    // The hidden window that receives the UI-thread queue and the tray's events; the tray's menu
    // gives back kPrimeiroItemDoMenu + the chosen item's position.
    HWND janela_oculta() const { return oculta_; }
    static constexpr UINT kPrimeiroItemDoMenu = 1000;
    static constexpr UINT kIdDoIconeDaBandeja = 1;
    // The tray's menu as it opens now (the caller destroys it; null without a tray): separators,
    // headings grayed, every other item with its command.
    HMENU menu_da_bandeja() const;
    static constexpr UINT kMensagemTarefas = WM_APP + 1;
    static constexpr UINT kMensagemBandeja = WM_APP + 2;
    static constexpr UINT kMensagemRede = WM_APP + 3;  // posted by the network-change callback
    static constexpr const wchar_t* kClasseOculta = L"MIRU.Cliente.Oculta";
    // Interface changes come in bursts (one per address family, a VPN or virtual switch touching
    // several): the channel hears of a burst once, this long after its first notice.
    static constexpr UINT kEsperaDaRedeMs = 1500;
    static constexpr UINT_PTR kTemporizadorDaRede = 1;

    // The update installer kept for the end of this run or the next start (atualizacao_pendente.h).
    std::filesystem::path pasta_da_atualizacao();

private:
    static LRESULT CALLBACK procedimento_oculto(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK procedimento_da_janela(HWND, UINT, WPARAM, LPARAM);
    LRESULT tratar_oculta(UINT msg, WPARAM wp, LPARAM lp);
    bool tratar_rede(UINT msg, WPARAM wp);
    void parar_de_ouvir_a_rede();
    LRESULT tratar_janela(JanelaWin32& janela, UINT msg, WPARAM wp, LPARAM lp);
    void rodar_tarefas();
    UINT dpi_de(HWND hwnd) const;
    void focar_janela(HWND hwnd);
    // True when the kept installer was started; `reabrir`: it starts the new client when done.
    bool iniciar_atualizacao_pendente(bool reabrir);
    void mostrar_menu();
    bool adicionar_icone();
    void janela_destruida(const std::string& rotulo);

    HWND oculta_ = nullptr;
    std::atomic<bool> aceitando_{true};
    std::mutex trava_;
    std::deque<std::function<void()>> tarefas_;
    bool rodando_ = false;
    int codigo_ = 0;
    bool com_iniciado_ = false;
    std::unique_ptr<FabricaDeWebView2> fabrica_;  // a test's, until the views take it
    std::unique_ptr<ViewsWebView2> views_;  // created with the first webview
    ViewsWebView2& views();
    std::filesystem::path pasta_das_views_do_app();
    std::function<void(const PedidoDePagina&, Responder)> servidor_;
    std::function<Resultado<json>(const Invocacao&)> tratador_;
    std::function<bool(const TeclaPressionada&)> ao_teclar_;
    struct Limites {
        double largura_minima = 0;
        double altura_minima = 0;
    };
    std::map<std::string, std::shared_ptr<JanelaWin32>> janelas_;
    std::map<HWND, Limites> limites_;
    std::map<HWND, UINT> dpi_;  // as WM_DPICHANGED last said
    bool runtime_conferido_;
    bool exigir_webview2_;  // the client itself (not a backend test): updates are installed

    struct Bandeja {
        OpcoesBandeja opcoes;
        HICON icone = nullptr;
        bool icone_proprio = false;  // made from the PNG, so ours to destroy
    };
    std::unique_ptr<Bandeja> bandeja_;
    UINT mensagem_barra_criada_ = 0;
    // The notices shown from the tray, oldest first, each with its own click; the shell shows them
    // one at a time (NIN_BALLOONSHOW) and tells which one went (timed out, hidden, clicked).
    struct Aviso {
        std::function<void()> ao_clicar;
    };
    std::deque<Aviso> avisos_na_fila_;
    std::optional<Aviso> aviso_mostrado_;
    bool tratar_aviso(UINT evento);
    std::function<void()> aviso_de_rede_;
    HANDLE notificacao_de_rede_ = nullptr;
    bool rede_esperando_ = false;  // a burst of interface changes is being gathered
    friend class JanelaWin32;
};

// Logical to physical pixels at a DPI (96 = 100 %).
int fisicos(double logicos, UINT dpi);

}  // namespace miru::plataforma::win32
