#pragma once
// In-memory platform for tests: records every call and lets a test act as the pages, the tray,
// a second start or the event loop. Single-threaded except no_fio_da_ui(), which any thread may
// call; the queued work runs only when the test calls executar_fila().
#include <condition_variable>
#include <deque>
#include <mutex>

#include "plataforma/plataforma.h"

namespace miru::plataforma {

class JanelaSimulada;
class PlataformaSimulada;

class WebviewSimulada final : public Webview {
public:
    WebviewSimulada(PlataformaSimulada& dona, std::string janela, OpcoesWebview opcoes);

    const std::string& rotulo() const override { return opcoes_.rotulo; }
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
    bool fechada() const override { return fechada_; }
    void ao_liberar_perfil(std::function<void()> liberado) override;
    Resultado<void> ao_mudar_titulo(std::function<void(const std::string&)> tratador) override;
    Resultado<void> ao_receber_mensagem_da_pagina(std::function<void(const MensagemDaPagina&)> t) override;
    std::string endereco_confirmado() const override { return endereco_confirmado_; }
    Resultado<void> ao_novo_documento(std::function<void()> tratador) override;
    Resultado<void> ao_mudar_processo(std::function<void(const EventoDoProcesso&)> tratador) override;
    void recarregar() override;
    void encerrar_processo() override;
    void definir_zoom(double fator) override { zoom_ = fator; }
    void silenciar(bool sem_som) override { sem_som_ = sem_som; }
    double zoom() const { return zoom_; }
    bool sem_som() const { return sem_som_; }

    // --- The page's process, the test's side ---
    // The process ends (an encerrar_processo() asked for ends only when the test says so).
    void terminar_processo(FimDoProcesso fim);
    void mudar_resposta(bool respondendo, std::chrono::milliseconds calada_ha = {});
    int recargas() const { return recargas_; }
    int encerramentos() const { return encerramentos_; }

    // --- The account boundary, the test's side ---
    // The top document the view holds: a new view "commits" its creation address at once; a
    // test moves it (another origin, or "" for a view whose first document has not come yet).
    // Any other address is a new document, the same one included (recarregar() commits it too).
    void confirmar_documento(std::string endereco);
    // A post from a frame inside the page (never the top document's).
    void postar_de_quadro(const std::string& mensagem);
    // The policy the view was created with (nullptr: the closed defaults).
    const std::shared_ptr<const PoliticaDaWebview>& politica() const { return opcoes_.politica; }

    // What the test reads.
    const OpcoesWebview& opcoes() const { return opcoes_; }
    const std::string& janela() const { return janela_; }
    const std::vector<std::string>& scripts_de_inicio() const { return scripts_de_inicio_; }
    const std::vector<std::string>& scripts_executados() const { return scripts_executados_; }
    bool visivel() const { return visivel_; }
    int focos() const { return focos_; }
    const Retangulo& retangulo() const { return retangulo_; }

    // What the test does as the page.
    void postar(const std::string& mensagem);
    RespostaDeAutenticacao pedir_autenticacao(const PedidoDeAutenticacao& pedido);
    void mudar_titulo(const std::string& titulo);

    // Failures to inject.
    std::optional<std::string> falha_ao_injetar;
    std::optional<std::string> falha_ao_ouvir;

private:
    PlataformaSimulada& dona_;
    std::string janela_;
    OpcoesWebview opcoes_;
    Retangulo retangulo_;
    std::vector<std::string> scripts_de_inicio_;
    std::vector<std::string> scripts_executados_;
    std::function<void(const std::string&)> ao_receber_;
    std::function<void(const MensagemDaPagina&)> ao_receber_da_pagina_;
    std::string endereco_confirmado_;
    std::function<RespostaDeAutenticacao(const PedidoDeAutenticacao&)> ao_autenticar_;
    std::function<void(const std::string&)> ao_mudar_titulo_;
    std::function<void(const EventoDoProcesso&)> ao_mudar_processo_;
    std::function<void()> ao_novo_documento_;
    int recargas_ = 0;
    int encerramentos_ = 0;
    bool visivel_ = true;
    bool fechada_ = false;
    int focos_ = 0;
    double zoom_ = 1.0;
    bool sem_som_ = false;
    std::function<void()> ao_liberar_perfil_;
    void liberar_perfil_se_fechada();
};

class JanelaSimulada final : public Janela {
public:
    JanelaSimulada(PlataformaSimulada& dona, OpcoesJanela opcoes)
        : dona_(dona), opcoes_(std::move(opcoes)) {}
    const std::string& rotulo() const override { return opcoes_.rotulo; }
    void mostrar() override;
    void focar() override;
    void destruir() override;
    bool destruida() const override { return destruida_; }
    void definir_titulo(const std::string& titulo) override { opcoes_.titulo = titulo; }

    const OpcoesJanela& opcoes() const { return opcoes_; }
    const std::string& titulo() const { return opcoes_.titulo; }
    bool visivel() const { return visivel_; }
    int focos() const { return focos_; }

private:
    PlataformaSimulada& dona_;
    OpcoesJanela opcoes_;
    bool visivel_ = false;
    bool destruida_ = false;
    int focos_ = 0;
};

class PlataformaSimulada final : public Plataforma {
public:
    PlataformaSimulada();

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
    void ao_teclar(std::function<bool(const TeclaPressionada&)> tratador) override { ao_teclar_ = std::move(tratador); }
    Resultado<void> criar_bandeja(const OpcoesBandeja& opcoes) override;
    void notificar(const std::string& titulo, const std::string& corpo,
                   std::function<void()> ao_clicar) override;
    Resultado<void> atualizar_bandeja(const std::string& dica, const std::vector<ItemDeMenu>& itens) override;
    void abrir_no_navegador(const std::string& endereco) override;
    Resultado<bool> instancia_unica(const std::string& id_do_app,
                                    std::function<void()> segunda_partida) override;
    std::optional<std::filesystem::path> pasta_de_dados(const std::string& id_do_app) override;
    std::optional<std::filesystem::path> pasta_local(const std::string& id_do_app) override;
    std::filesystem::path pasta_temporaria() override;
    Resultado<PassoDaVendedora> instalar_atualizacao(const PacoteDeAtualizacao& pacote) override;
    Resultado<void> pode_instalar_atualizacao() override;
    int executar() override;
    void sair(int codigo) override;
    void ao_mudar_de_rede_ou_despertar(std::function<void()> aviso) override;
    std::string motor_web() override { return "motor simulado"; }

    // --- The test's side ---
    // Runs queued UI work (and work it queues) until the queue is empty; returns how many ran.
    int executar_fila();
    std::size_t tarefas_pendentes();
    // Closes the queue as a finished event loop would.
    void encerrar_fila();

    Resultado<RespostaDePagina> pedir_pagina(const PedidoDePagina& pedido);
    // The same without waiting for the answer (forwarded requests wait for the test).
    void pedir_pagina(const PedidoDePagina& pedido, Responder responder) { servidor_(pedido, std::move(responder)); }
    // Page requests handed to the backend, in order; the test answers them with `responder`.
    struct Encaminhado {
        std::string endereco;
        PedidoDePagina pedido;
        Responder responder;
    };
    std::vector<Encaminhado> encaminhados;
    Resultado<json> invocar(const Invocacao& invocacao);
    void escolher_na_bandeja(const std::string& id);
    void simular_segunda_partida();
    // The network changed or the machine woke up (the test's thread is the UI thread).
    void simular_mudanca_de_rede();
    void fechar_janela_pelo_usuario(const std::string& rotulo);
    // A key pressed in a window: true when the host kept it from the page.
    bool teclar(const TeclaPressionada& tecla) { return ao_teclar_ && ao_teclar_(tecla); }

    std::shared_ptr<WebviewSimulada> webview_simulada(const std::string& rotulo);
    std::shared_ptr<JanelaSimulada> janela_simulada(const std::string& rotulo);

    struct Evento {
        std::string nome;
        json carga;
    };
    std::vector<Evento> eventos;
    struct Notificacao {
        std::string titulo;
        std::string corpo;
        std::function<void()> ao_clicar;  // the test clicks it
    };
    std::vector<Notificacao> notificacoes;
    std::vector<std::string> enderecos_no_navegador;
    std::filesystem::path pasta_de_downloads() override { return downloads; }
    std::filesystem::path downloads;  // the Downloads folder the test gives (empty: none)
    // Packages handed to instalar_atualizacao() (any thread: read them under trava_instalacoes).
    std::mutex trava_instalacoes;
    std::vector<PacoteDeAtualizacao> instalacoes;
    std::optional<std::string> falha_ao_instalar;
    // When set, instalar_atualizacao() then hands the package to it (a step left to the seller,
    // or a backend's own install step under test); otherwise nothing is left to the seller.
    std::function<Resultado<PassoDaVendedora>(const PacoteDeAtualizacao&)> instalar_com;
    std::optional<std::string> instalacao_impossivel;  // pode_instalar_atualizacao()'s answer
    std::optional<OpcoesBandeja> bandeja;
    std::vector<std::string> chamadas;  // one line per platform call, in order
    std::optional<int> codigo_de_saida;

    // Knobs.
    // A closed view's profile stays held (its browser still running) until liberar_perfis().
    bool perfis_presos = false;
    void liberar_perfis();
    std::vector<std::function<void()>> liberacoes_pendentes;
    // executar() as a desktop loop: waits for work until sair() or the last window closes, then
    // takes no more (no_fio_da_ui() false, what was still queued dropped unrun).
    bool laco_real = false;
    bool outra_instancia_rodando = false;
    std::optional<std::filesystem::path> dados;  // pasta_de_dados() answer (joined with the id)
    std::filesystem::path temporaria = std::filesystem::temp_directory_path();
    std::optional<std::string> falha_ao_criar_janela;
    std::optional<std::string> falha_ao_criar_webview;
    std::optional<std::string> falha_ao_criar_bandeja;

    void anotar(std::string chamada) { chamadas.push_back(std::move(chamada)); }
    void janela_destruida(const std::string& rotulo);

private:
    std::mutex trava_fila_;
    std::condition_variable fila_mudou_;
    std::deque<std::function<void()>> fila_;
    std::function<void()> ao_mudar_de_rede_;
    bool fila_fechada_ = false;

    std::function<void(const PedidoDePagina&, Responder)> servidor_;
    std::function<Resultado<json>(const Invocacao&)> tratador_;
    std::function<void()> segunda_partida_;
    std::function<bool(const TeclaPressionada&)> ao_teclar_;
    std::map<std::string, std::shared_ptr<JanelaSimulada>> janelas_;
    std::map<std::string, std::shared_ptr<WebviewSimulada>> webviews_;
};

}  // namespace miru::plataforma
