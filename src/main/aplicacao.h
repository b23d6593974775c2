#pragma once
// The application object: the set-up step that chooses between login and shell, and
// abrir_casca. Everything here runs on the UI thread.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "atualizacao/tarefa.h"
#include "auth/login.h"
#include "canal/canal.h"
#include "canal/marcas.h"
#include "canal/roteamento.h"
#include "casca/casca.h"
#include "comum/runtime.h"
#include "main/ligacao_com_o_backend.h"
#include "servicos/arquivos_embutidos.h"
#include "main/paginas.h"
#include "servicos/comandos.h"
#include "plataforma/plataforma.h"
#include "webview/login.h"
#include "webview/vigia.h"

namespace miru {

struct Embutidos {
    std::span<const ArquivoEmbutido> paginas = paginas_do_app();
    std::span<const ArquivoEmbutido> icones = icones_do_app();
    std::span<const ArquivoEmbutido> scripts = scripts_da_pagina();
};

class Aplicacao {
public:
    Aplicacao(plataforma::Plataforma& plataforma, RuntimeAssincrono& runtime,
              Embutidos embutidos = {},
              atualizacao::Configuracao atualizacao = atualizacao::Configuracao::do_aplicativo());

    // Registers the page server and the host commands; call once before preparar().
    void instalar();

    // The set-up step: token choice, then the shell or the login window, then the tray.
    Resultado<void> preparar();

    // Opens the shell with a channel token.
    Resultado<void> abrir_casca(const std::string& token);

    // A second start of the client.
    void segunda_partida();

    // Runs the UI loop until the process is to end, then encerrar(); returns the exit code.
    int executar();
    // The end, in this order: routing unplugged (no backend command reaches the shell any more),
    // waits on the UI thread released, the channel and the async runtime stopped. The shell, the
    // login and the platform go away after this, when their owners do. Idempotent; the
    // destructor calls it.
    void encerrar();
    // At the end of the process the channel gets this long to send and confirm what it holds.
    static constexpr std::chrono::milliseconds kPrazoParaDrenarAoSair{3000};
    void definir_prazo_de_saida(std::chrono::milliseconds prazo) { prazo_de_saida_ = prazo; }
    ~Aplicacao();
    Aplicacao(const Aplicacao&) = delete;
    Aplicacao& operator=(const Aplicacao&) = delete;

    ComandosDoHost& comandos() { return comandos_; }
    RuntimeAssincrono& runtime() { return runtime_; }
    const std::optional<std::filesystem::path>& pasta_de_dados() const { return pasta_de_dados_; }
    auth::Login& login() { return login_; }
    casca::Casca& casca() { return casca_; }
    LigacaoComOBackend& ligacao() { return ligacao_; }

    // The channel's three handles once abrir_casca started it (the shell state copies them into
    // every account's page-message handler), and the routing of backend commands, whose tab and
    // webview operations the accounts shell connects with roteamento()->ligar().
    const std::optional<canal::AlcasDoCanal>& canal() const { return canal_; }
    const std::shared_ptr<canal::Roteamento>& roteamento() const { return roteamento_; }

private:
    // Runs `tarefa` on the UI thread after `espera`.
    void agendar(std::chrono::steady_clock::duration espera, std::function<void()> tarefa);
    // The app's own page of that view comes back by itself when its process dies: the shell on
    // the route it showed (its address keeps it), still signed in (the host keeps the cookies).
    void vigiar_pagina_do_app(const std::string& rotulo);
    void encaminhar_ao_backend(const plataforma::PedidoDePagina& pedido,
                               plataforma::Plataforma::Responder responder);

    plataforma::Plataforma& plataforma_;
    RuntimeAssincrono& runtime_;
    Embutidos embutidos_;
    std::shared_ptr<PaginasDescomprimidas> paginas_;
    ComandosDoHost comandos_;
    std::optional<std::filesystem::path> pasta_de_dados_;
    casca::Casca casca_;
    LigacaoComOBackend ligacao_;
    std::optional<canal::AlcasDoCanal> canal_;
    // Each number's mark of the messages the backend confirmed (what a catch-up starts after).
    std::shared_ptr<canal::ArmazemDeMarcas> marcas_ = std::make_shared<canal::MarcasEmMemoria>();
    std::shared_ptr<canal::Roteamento> roteamento_;
    webview::WebviewDoLogin webview_do_login_;
    auth::Login login_;
    atualizacao::Atualizador atualizador_;
    std::map<std::string, std::shared_ptr<webview::VigiaDaPagina>> vigias_do_app_;
    bool encerrada_ = false;
    std::chrono::milliseconds prazo_de_saida_ = kPrazoParaDrenarAoSair;
};

}  // namespace miru
