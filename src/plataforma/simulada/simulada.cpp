/*
 * An in-memory platform for tests: windows and views are plain objects that record what is asked
 * of them, while other methods play the page, the browser process or the user. Many calls first
 * pass a line to the platform's anotar, so the order of actions across windows and views can be
 * read in one place. Registered handlers are kept and called directly by the simulating methods,
 * whereas tasks given to no_fio_da_ui wait until executar_fila or executar runs them. The optional
 * falha_ values make the matching call return that error. Windows and views refer back to the
 * platform, which must outlive them.
 */
#include "plataforma/simulada/simulada.h"

namespace miru::plataforma {

// The parameter opcoes is moved from, so the last two members read opcoes_ instead; that needs
// opcoes_ declared before them in the class. The starting URL counts as confirmed, so recarregar
// works before any confirmar_documento.
WebviewSimulada::WebviewSimulada(PlataformaSimulada& dona, std::string janela, OpcoesWebview opcoes)
    : dona_(dona), janela_(std::move(janela)), opcoes_(std::move(opcoes)),
      retangulo_(opcoes_.retangulo), endereco_confirmado_(opcoes_.url) {}

Resultado<void> WebviewSimulada::adicionar_script_de_inicio(const std::string& script) {
    dona_.anotar("script_de_inicio " + opcoes_.rotulo);
    // The call is noted before this check, so a refused script still appears in the notes but not
    // in scripts_de_inicio_.
    if (falha_ao_injetar) return erro(*falha_ao_injetar);
    scripts_de_inicio_.push_back(script);
    return sucesso();
}

void WebviewSimulada::executar_script(const std::string& script) {
    dona_.anotar("executar_script " + opcoes_.rotulo);
    // A closed view still notes the attempt but keeps no script.
    if (!fechada_) scripts_executados_.push_back(script);
}

// Recorded as the script it stands for, so tests read one list.
void WebviewSimulada::chamar(const ChamadaNaPagina& chamada) { executar_script(como_script(chamada)); }

Resultado<void> WebviewSimulada::ao_receber_mensagem(std::function<void(const std::string&)> t) {
    if (falha_ao_ouvir) return erro(*falha_ao_ouvir);
    ao_receber_ = std::move(t);
    return sucesso();
}

Resultado<void> WebviewSimulada::ao_pedir_autenticacao(
    std::function<RespostaDeAutenticacao(const PedidoDeAutenticacao&)> t) {
    ao_autenticar_ = std::move(t);
    return sucesso();
}

void WebviewSimulada::mostrar() {
    dona_.anotar("mostrar " + opcoes_.rotulo);
    visivel_ = true;
}
void WebviewSimulada::esconder() {
    dona_.anotar("esconder " + opcoes_.rotulo);
    visivel_ = false;
}
void WebviewSimulada::focar() {
    dona_.anotar("focar " + opcoes_.rotulo);
    ++focos_;
}
void WebviewSimulada::posicionar(const Retangulo& r) {
    dona_.anotar("posicionar " + opcoes_.rotulo);
    retangulo_ = r;
}
void WebviewSimulada::fechar() {
    dona_.anotar("fechar " + opcoes_.rotulo);
    fechada_ = true;
    visivel_ = false;
    // Needs fechada_ already set, since the release is skipped for an open view.
    liberar_perfil_se_fechada();
}

void WebviewSimulada::ao_liberar_perfil(std::function<void()> liberado) {
    ao_liberar_perfil_ = std::move(liberado);
    // Covers a handler registered after the view was closed; fechar covers the opposite order.
    liberar_perfil_se_fechada();
}

void WebviewSimulada::liberar_perfil_se_fechada() {
    if (!fechada_ || !ao_liberar_perfil_) return;
    // Emptying the member makes the release happen once per registration, even if fechar is called
    // again.
    auto liberado = std::exchange(ao_liberar_perfil_, nullptr);
    // With perfis_presos set, the release waits for liberar_perfis, which imitates a profile still
    // in use. Otherwise it is queued, not called here, so it runs after fechar has returned.
    if (dona_.perfis_presos) dona_.liberacoes_pendentes.push_back(std::move(liberado));
    else dona_.no_fio_da_ui(std::move(liberado));
}

void PlataformaSimulada::liberar_perfis() {
    // The list is emptied before the loop. Releases only enter the queue here, so a later run of
    // the queue is needed to call them.
    for (auto& liberado : std::exchange(liberacoes_pendentes, {})) no_fio_da_ui(std::move(liberado));
}

Resultado<void> WebviewSimulada::ao_mudar_titulo(std::function<void(const std::string&)> tratador) {
    if (fechada_) return erro("webview fechada");
    ao_mudar_titulo_ = std::move(tratador);
    return sucesso();
}

Resultado<void> WebviewSimulada::ao_mudar_processo(std::function<void(const EventoDoProcesso&)> tratador) {
    if (fechada_) return erro("webview fechada");
    ao_mudar_processo_ = std::move(tratador);
    return sucesso();
}

void WebviewSimulada::recarregar() {
    dona_.anotar("recarregar " + opcoes_.rotulo);
    ++recargas_;
    // The address is passed by value, so the callee moves from a copy and the same address is
    // confirmed again.
    confirmar_documento(endereco_confirmado_);
}

void WebviewSimulada::confirmar_documento(std::string endereco) {
    endereco_confirmado_ = std::move(endereco);
    // The address is stored even when no handler is called; an empty one means there is no
    // document to announce.
    if (endereco_confirmado_.empty() || fechada_ || !ao_novo_documento_) return;
    auto tratador = ao_novo_documento_;  // it may close this view
    tratador();
}

Resultado<void> WebviewSimulada::ao_novo_documento(std::function<void()> tratador) {
    ao_novo_documento_ = std::move(tratador);
    return sucesso();
}

void WebviewSimulada::encerrar_processo() {
    dona_.anotar("encerrar_processo " + opcoes_.rotulo);
    // Only counts the request. The handler learns of an ended process when the test calls
    // terminar_processo.
    ++encerramentos_;
}

void WebviewSimulada::terminar_processo(FimDoProcesso fim) {
    if (ao_mudar_processo_ && !fechada_) ao_mudar_processo_({MudancaDoProcesso::terminou, fim});
}

// The end reason stays at its default because nothing ended: mudar_resposta(false, 5s) reaches the
// handler as sem_resposta with a silence of 5 s.
void WebviewSimulada::mudar_resposta(bool respondendo, std::chrono::milliseconds calada_ha) {
    if (ao_mudar_processo_ && !fechada_)
        ao_mudar_processo_(
            {respondendo ? MudancaDoProcesso::respondendo : MudancaDoProcesso::sem_resposta, {}, calada_ha});
}

void WebviewSimulada::mudar_titulo(const std::string& titulo) {
    if (ao_mudar_titulo_ && !fechada_) ao_mudar_titulo_(titulo);
}

void WebviewSimulada::postar(const std::string& mensagem) {
    if (fechada_) return;
    if (ao_receber_) ao_receber_(mensagem);
    // The flag tells the view's own document (true) from a frame (false, in postar_de_quadro).
    if (ao_receber_da_pagina_) ao_receber_da_pagina_({mensagem, true, endereco_confirmado_});
}

// The plain ao_receber_ handler is not called, as its string could not show that a frame sent it.
// The address passed is still that of the view's confirmed document.
void WebviewSimulada::postar_de_quadro(const std::string& mensagem) {
    if (ao_receber_da_pagina_ && !fechada_) ao_receber_da_pagina_({mensagem, false, endereco_confirmado_});
}

Resultado<void> WebviewSimulada::ao_receber_mensagem_da_pagina(std::function<void(const MensagemDaPagina&)> t) {
    if (falha_ao_ouvir) return erro(*falha_ao_ouvir);
    ao_receber_da_pagina_ = std::move(t);
    return sucesso();
}

RespostaDeAutenticacao WebviewSimulada::pedir_autenticacao(const PedidoDeAutenticacao& pedido) {
    // With no handler registered, the request is answered as cancelled.
    if (!ao_autenticar_) return RespostaDeAutenticacao::cancelar();
    return ao_autenticar_(pedido);
}

void JanelaSimulada::mostrar() {
    dona_.anotar("mostrar janela " + opcoes_.rotulo);
    visivel_ = true;
}
void JanelaSimulada::focar() {
    dona_.anotar("focar janela " + opcoes_.rotulo);
    ++focos_;
}
void JanelaSimulada::destruir() {
    if (destruida_) return;
    dona_.anotar("destruir janela " + opcoes_.rotulo);
    destruida_ = true;
    visivel_ = false;
    // destruida_ must be set by now, because janela_destruida uses it to count the windows that
    // remain.
    dona_.janela_destruida(opcoes_.rotulo);
}

PlataformaSimulada::PlataformaSimulada() = default;

// False means the queue was closed and the task will not run. The notification wakes executar when
// it waits in laco_real mode.
bool PlataformaSimulada::no_fio_da_ui(std::function<void()> tarefa) {
    std::lock_guard guarda(trava_fila_);
    if (fila_fechada_) return false;
    fila_.push_back(std::move(tarefa));
    fila_mudou_.notify_all();
    return true;
}

int PlataformaSimulada::executar_fila() {
    int executadas = 0;
    for (;;) {
        std::function<void()> tarefa;
        {
            std::lock_guard guarda(trava_fila_);
            if (fila_.empty()) return executadas;
            tarefa = std::move(fila_.front());
            fila_.pop_front();
        }
        // Runs outside the lock so that the task can queue more. Those run in this same call too:
        // one task that queues another gives a result of 2.
        tarefa();
        ++executadas;
    }
}

std::size_t PlataformaSimulada::tarefas_pendentes() {
    std::lock_guard guarda(trava_fila_);
    return fila_.size();
}

void PlataformaSimulada::encerrar_fila() {
    std::deque<std::function<void()>> descartadas;
    {
        std::lock_guard guarda(trava_fila_);
        // Closing and swapping under one lock leaves no gap: a concurrent no_fio_da_ui either
        // lands in the discarded batch or gets false.
        fila_fechada_ = true;
        descartadas.swap(fila_);
    }
    // Dropped unrun, outside the lock (dropping one may want to queue or wake someone).
}

void PlataformaSimulada::servir_paginas(
    std::function<void(const PedidoDePagina&, Responder)> servidor) {
    servidor_ = std::move(servidor);
}

void PlataformaSimulada::ao_invocar(std::function<Resultado<json>(const Invocacao&)> tratador) {
    tratador_ = std::move(tratador);
}

Resultado<std::shared_ptr<Janela>> PlataformaSimulada::criar_janela(const OpcoesJanela& opcoes) {
    anotar("criar_janela " + opcoes.rotulo);
    if (falha_ao_criar_janela) return erro(*falha_ao_criar_janela);
    // The lookup ignores destroyed windows, so their label may be used again and the new window
    // replaces the old map entry.
    if (janela(opcoes.rotulo)) return erro("janela ja existe: " + opcoes.rotulo);
    auto janela = std::make_shared<JanelaSimulada>(*this, opcoes);
    janelas_[opcoes.rotulo] = janela;
    return std::shared_ptr<Janela>(janela);
}

Resultado<std::shared_ptr<Webview>> PlataformaSimulada::criar_webview(
    const std::string& rotulo_da_janela, const OpcoesWebview& opcoes) {
    anotar("criar_webview " + opcoes.rotulo);
    if (falha_ao_criar_webview) return erro(*falha_ao_criar_webview);
    // The window must exist and not be destroyed. A closed view's label is free again, as with
    // windows.
    if (!janela(rotulo_da_janela)) return erro("janela nao encontrada: " + rotulo_da_janela);
    if (webview(opcoes.rotulo))
        return erro("webview ja existe: " + opcoes.rotulo);
    auto wv = std::make_shared<WebviewSimulada>(*this, rotulo_da_janela, opcoes);
    webviews_[opcoes.rotulo] = wv;
    return std::shared_ptr<Webview>(wv);
}

std::shared_ptr<Janela> PlataformaSimulada::janela(const std::string& rotulo) {
    return janela_simulada(rotulo);
}

std::shared_ptr<Webview> PlataformaSimulada::webview(const std::string& rotulo) {
    return webview_simulada(rotulo);
}

std::shared_ptr<JanelaSimulada> PlataformaSimulada::janela_simulada(const std::string& rotulo) {
    auto it = janelas_.find(rotulo);
    // Destroyed windows stay in the map but count as absent here; webview_simulada treats closed
    // views the same way.
    if (it == janelas_.end() || it->second->destruida()) return nullptr;
    return it->second;
}

std::shared_ptr<WebviewSimulada> PlataformaSimulada::webview_simulada(const std::string& rotulo) {
    auto it = webviews_.find(rotulo);
    if (it == webviews_.end() || it->second->fechada()) return nullptr;
    return it->second;
}

void PlataformaSimulada::janela_destruida(const std::string& rotulo) {
    // fechar does not change webviews_, so closing views during this loop keeps the iteration
    // valid.
    for (auto& [_, wv] : webviews_)
        if (wv->janela() == rotulo && !wv->fechada()) wv->fechar();
    // Only an unset exit code is filled in below: after sair(3), destroying the last window leaves
    // 3.
    bool resta = false;
    for (auto& [_, j] : janelas_) resta = resta || !j->destruida();
    // The last window gone ends the loop, as a desktop shell does.
    if (!resta && !codigo_de_saida) codigo_de_saida = 0;
}

void PlataformaSimulada::emitir(const std::string& evento, const json& carga) {
    anotar("emitir " + evento);
    eventos.push_back({evento, carga});
}

Resultado<void> PlataformaSimulada::criar_bandeja(const OpcoesBandeja& opcoes) {
    anotar("criar_bandeja " + opcoes.id);
    if (falha_ao_criar_bandeja) return erro(*falha_ao_criar_bandeja);
    bandeja = opcoes;
    return sucesso();
}

void PlataformaSimulada::notificar(const std::string& titulo, const std::string& corpo,
                                   std::function<void()> ao_clicar) {
    anotar("notificar " + titulo);
    notificacoes.push_back({titulo, corpo, std::move(ao_clicar)});
}

Resultado<void> PlataformaSimulada::atualizar_bandeja(const std::string& dica,
                                                     const std::vector<ItemDeMenu>& itens) {
    anotar("atualizar_bandeja " + dica);
    if (!bandeja) return erro("sem bandeja");
    bandeja->dica = dica;
    bandeja->itens = itens;
    return sucesso();
}

void PlataformaSimulada::abrir_no_navegador(const std::string& endereco) {
    anotar("abrir_no_navegador " + endereco);
    enderecos_no_navegador.push_back(endereco);
}

Resultado<bool> PlataformaSimulada::instancia_unica(const std::string&,
                                                    std::function<void()> segunda_partida) {
    // False tells the caller that another instance runs, and its callback is dropped; otherwise
    // simular_segunda_partida calls it.
    if (outra_instancia_rodando) return false;
    segunda_partida_ = std::move(segunda_partida);
    return true;
}

std::optional<std::filesystem::path> PlataformaSimulada::pasta_de_dados(const std::string& id) {
    if (!dados) return std::nullopt;
    // Only builds the path, creating nothing: with dados at /tmp/x and id "app" the result is
    // /tmp/x/app.
    return *dados / id;
}

std::optional<std::filesystem::path> PlataformaSimulada::pasta_local(const std::string& id) { return pasta_de_dados(id); }

std::filesystem::path PlataformaSimulada::pasta_temporaria() { return temporaria; }

Resultado<PassoDaVendedora> PlataformaSimulada::instalar_atualizacao(const PacoteDeAtualizacao& pacote) {
    std::lock_guard guarda(trava_instalacoes);
    if (falha_ao_instalar) return erro(*falha_ao_instalar);
    // Recorded before instalar_com runs, so a package counts as attempted even when that hook
    // returns an error. The hook runs with trava_instalacoes held.
    instalacoes.push_back(pacote);
    if (instalar_com) return instalar_com(pacote);
    return PassoDaVendedora{};
}

Resultado<void> PlataformaSimulada::pode_instalar_atualizacao() {
    std::lock_guard guarda(trava_instalacoes);
    if (instalacao_impossivel) return erro(*instalacao_impossivel);
    return sucesso();
}

int PlataformaSimulada::executar() {
    // Without laco_real, batches run until the queue is empty or an exit code is set, and no code
    // gives 0. The code is tested between batches, so tasks queued behind one that calls sair
    // still run.
    if (!laco_real) {
        while (!codigo_de_saida && executar_fila() > 0) {
        }
        return codigo_de_saida.value_or(0);
    }
    while (!codigo_de_saida) {
        std::function<void()> tarefa;
        {
            std::unique_lock guarda(trava_fila_);
            // Wakes for a queued task, not for an exit code, so sair ends this loop when called
            // from a task. Here the code is tested after each task.
            fila_mudou_.wait(guarda, [this] { return !fila_.empty(); });
            tarefa = std::move(fila_.front());
            fila_.pop_front();
        }
        tarefa();
    }
    // Tasks left behind the one that set the code are dropped, and no_fio_da_ui returns false from
    // now on.
    encerrar_fila();
    return *codigo_de_saida;
}

void PlataformaSimulada::ao_mudar_de_rede_ou_despertar(std::function<void()> aviso) {
    ao_mudar_de_rede_ = std::move(aviso);
}

void PlataformaSimulada::simular_mudanca_de_rede() {
    if (ao_mudar_de_rede_) ao_mudar_de_rede_();
}

void PlataformaSimulada::sair(int codigo) {
    anotar("sair " + std::to_string(codigo));
    // Records the code without stopping anything itself; a later call overwrites it.
    codigo_de_saida = codigo;
}

void PlataformaSimulada::encaminhar_ao_backend(const std::string& endereco, const PedidoDePagina& pedido,
                                               Responder responder) {
    anotar("encaminhar_ao_backend " + pedido.metodo + " " + endereco);
    // Nothing is sent: the responder is kept so the test can answer when it chooses.
    encaminhados.push_back({endereco, pedido, std::move(responder)});
}

Resultado<void> PlataformaSimulada::apagar_cookies_do_backend(const std::string& endereco) {
    anotar("apagar_cookies_do_backend " + endereco);
    return sucesso();
}

// Turns the asynchronous page server into a blocking call. servir_paginas must come first, and the
// server must answer or this waits forever. The responder captures locals by reference, so it must
// not be used after this returns.
Resultado<RespostaDePagina> PlataformaSimulada::pedir_pagina(const PedidoDePagina& pedido) {
    std::mutex m;
    std::condition_variable cv;
    std::optional<Resultado<RespostaDePagina>> resposta;
    servidor_(pedido, [&](Resultado<RespostaDePagina> r) {
        std::lock_guard g(m);
        resposta = std::move(r);
        // Notifying while the lock is held keeps the waiter from returning and destroying cv
        // before this call is done.
        cv.notify_all();
    });
    std::unique_lock g(m);
    // The condition is tested before sleeping, so an answer given synchronously inside servidor_
    // is not missed.
    cv.wait(g, [&] { return resposta.has_value(); });
    return std::move(*resposta);
}

Resultado<json> PlataformaSimulada::invocar(const Invocacao& invocacao) {
    // ao_invocar must have been called before, since calling an empty std::function throws.
    return tratador_(invocacao);
}

void PlataformaSimulada::escolher_na_bandeja(const std::string& id) {
    if (bandeja && bandeja->ao_escolher) bandeja->ao_escolher(id);
}

void PlataformaSimulada::simular_segunda_partida() {
    if (segunda_partida_) segunda_partida_();
}

void PlataformaSimulada::fechar_janela_pelo_usuario(const std::string& rotulo) {
    // Takes the same path as destruir from code, so the window's views close and the exit code may
    // be set. An unknown or already destroyed label does nothing.
    if (auto j = janela_simulada(rotulo)) j->destruir();
}

}  // namespace miru::plataforma
