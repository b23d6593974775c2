#include "webview/contas.h"

#include <algorithm>
#include <utility>

#include "canal/mensagens.h"
#include "comum/log.h"
#include "webview/origem.h"
#include "webview/politica.h"
#include "webview/proxy.h"

namespace miru::webview {

namespace {

// The message when it is of kind `tipo` (most messages are events: the kind's name is looked
// for before parsing).
std::optional<nlohmann::json> mensagem_do_tipo(const std::string& texto, const char* tipo) {
    if (texto.find(tipo) == std::string::npos) return std::nullopt;
    auto mensagem = nlohmann::json::parse(texto, nullptr, false);
    if (!mensagem.is_object()) return std::nullopt;
    const auto t = mensagem.find("tipo");
    if (t == mensagem.end() || *t != tipo) return std::nullopt;
    return mensagem;
}

bool despachante_pronto(const std::string& texto) {
    return mensagem_do_tipo(texto, canal::kTipoDespachantePronto).has_value();
}

// The command id a reply answers.
std::optional<std::string> id_respondido(const std::string& texto) {
    const auto mensagem = mensagem_do_tipo(texto, canal::kTipoRespostaDaPagina);
    if (!mensagem) return std::nullopt;
    const auto dados = mensagem->find("dados");
    if (dados == mensagem->end() || !dados->is_object()) return std::nullopt;
    const auto id = dados->find("id");
    if (id == dados->end() || !id->is_string()) return std::nullopt;
    return id->get<std::string>();
}

}  // namespace

Resultado<std::string> compor_script_de_inicio(std::span<const ArquivoEmbutido> scripts) {
    auto texto = [&](std::string_view nome) -> std::optional<std::string> {
        const auto* arquivo = procurar(scripts, nome);
        return arquivo ? descomprimir(*arquivo) : std::nullopt;
    };
    auto ponte = texto("/ponte.js");
    auto wa = texto("/wa-js.js");
    auto despachante = texto("/despachante.js");
    auto eventos = texto("/ligar-eventos.js");
    if (!ponte || !wa || !despachante || !eventos) return erro("scripts da pagina ausentes no build");
    std::string script;
    script.reserve(ponte->size() + wa->size() + despachante->size() + eventos->size() + 64);
    script += *ponte;
    script += "\nif (window.top === window) {\n";
    script += *wa;
    script += "\n}\n";
    script += *despachante;
    script += "\n";
    script += *eventos;
    script += "\n";
    return script;
}

WebviewsDasContas::WebviewsDasContas(plataforma::Plataforma& plataforma,
                                     std::span<const ArquivoEmbutido> scripts, AoEvento ao_evento,
                                     AoProcesso ao_processo)
    : plataforma_(plataforma), scripts_(scripts), ao_evento_(std::move(ao_evento)),
      ao_processo_(std::move(ao_processo)) {}

void WebviewsDasContas::ligar(const std::string& conta, const std::string& endereco_do_whatsapp,
                              std::optional<plataforma::CredenciaisBasicas> credenciais,
                              canal::AlcasDoCanal canal) {
    auto webview = plataforma_.webview(conta);
    if (!webview) {
        registrar("[miru] WebView2 sem CoreWebView2 (webview " + conta +
                  " nao existe); o wa-js nao sera injetado");
        return;
    }
    const std::string origem = origem_de(endereco_do_whatsapp).value_or("");
    // A second wiring for the same id replaces the first; commands waiting for the page go on
    // waiting for the new one.
    std::deque<Pendente> pendentes;
    if (auto antiga = webviews_.find(conta); antiga != webviews_.end()) pendentes = std::move(antiga->second.pendentes);
    webviews_[conta] = {webview, origem, canal, false, std::move(pendentes), nullptr, {}, std::nullopt, 0, nullptr};

    auto script = compor_script_de_inicio(scripts_);
    if (!script) {
        registrar("[miru] falha ao injetar o wa-js: " + script.erro());
    } else if (auto injetado = webview->adicionar_script_de_inicio(*script); !injetado) {
        registrar("[miru] falha ao injetar o wa-js: " + injetado.erro());
    }

    // Only the account's own top document on the WhatsApp Web origin speaks for the account: a
    // frame, or the page once it is elsewhere, could fake events and replies. A view that was
    // closed or replaced speaks for nobody.
    auto filtro = std::make_shared<FiltroDeMensagens>(conta, origem);
    auto ouvindo = webview->ao_receber_mensagem_da_pagina(
        [this, conta, filtro, canal = std::move(canal), propria = webview.get()](const plataforma::MensagemDaPagina& m) {
            auto it = webviews_.find(conta);
            if (it == webviews_.end() || it->second.webview.get() != propria) return;
            if (!filtro->aceitar(m)) return;
            const auto cortada = filtro->cortar(m.texto);
            const std::string& texto = cortada ? *cortada : m.texto;
            if (despachante_pronto(texto)) {
                ao_despachante_pronto(conta);
                return;
            }
            // A reply speaks only for a command of this view: `resposta` names no account, so the
            // backend could not tell another number's command, or one never sent, from the real one.
            if (auto id = id_respondido(texto); id && !resposta_esperada(it->second, *id)) {
                recusar_resposta(it->second, conta, *id);
                return;
            }
            if (resumo_da_recuperacao(conta, texto)) return;
            if (!canal::tratar_mensagem_da_pagina(canal, conta, texto)) return;
            acompanhar_recuperacao(it->second, conta, texto);
            if (ao_evento_) ao_evento_(conta, texto);
            plataforma_.emitir("miru://whatsapp", nlohmann::json(texto));
        });
    if (!ouvindo) registrar("[miru] falha ao ligar WebMessageReceived: " + ouvindo.erro());

    // Readiness and the commands taken belong to one document: WhatsApp Web reloads itself (after
    // a logout, for one), and the old document's commands would never be answered.
    auto documentos = webview->ao_novo_documento([this, conta, propria = webview.get()] {
        auto it = webviews_.find(conta);
        if (it == webviews_.end() || it->second.webview.get() != propria) return;
        pagina_recarregando(conta);
    });
    if (!documentos) registrar("[miru][casca] sem aviso de documento novo da conta " + conta + ": " + documentos.erro());

    // A page whose process died is loaded again by itself; commands wait for its new dispatcher.
    auto vigia = VigiaDaPagina::criar("[miru][casca] pagina da conta " + conta, agendar_, relogio_);
    auto vigiando = vigia->vigiar(webview, [this, conta, propria = webview.get()](VigiaDaPagina::Situacao situacao,
                                                                                 MotivoDaParada motivo) {
        auto it = webviews_.find(conta);
        if (it == webviews_.end() || it->second.webview.get() != propria) return;
        pagina_recarregando(conta);
        if (ao_processo_) ao_processo_(conta, situacao, motivo);
    });
    if (!vigiando) registrar("[miru][casca] sem vigia do processo da conta " + conta + ": " + vigiando.erro());
    webviews_[conta].vigia = std::move(vigia);

    // The proxy's password only for the proxy's challenge, and once: a refused one is not sent
    // again until the seller reloads the page, whose tab says why it stopped.
    auto autenticacao = std::make_shared<AutenticacaoDaConta>(
        conta, std::move(credenciais), [this, conta, propria = webview.get()] {
            auto it = webviews_.find(conta);
            if (it == webviews_.end() || it->second.webview.get() != propria) return;
            if (ao_processo_) ao_processo_(conta, VigiaDaPagina::Situacao::parou, MotivoDaParada::proxy);
        });
    webviews_[conta].autenticacao = autenticacao;
    auto tratando = webview->ao_pedir_autenticacao(
        [autenticacao](const plataforma::PedidoDeAutenticacao& pedido) { return autenticacao->responder(pedido); });
    if (!tratando) registrar("[miru] falha ao tratar BasicAuthenticationRequested: " + tratando.erro());
}

void WebviewsDasContas::executar(const std::string& conta, const std::string& script) {
    auto it = webviews_.find(conta);
    if (it == webviews_.end()) {
        registrar("[miru] ExecuteScript sem webview da conta " + conta + "; chamada ignorada");
        return;
    }
    it->second.webview->executar_script(script);
}

void WebviewsDasContas::executar_comando(const std::string& conta, const std::string& comando_id,
                                         const plataforma::ChamadaNaPagina& chamada) {
    auto it = webviews_.find(conta);
    if (it == webviews_.end()) {
        registrar("[miru] ExecuteScript sem webview da conta " + conta + "; chamada ignorada");
        return;
    }
    auto& ligada = it->second;
    if (ligada.pendentes.empty() && pagina_pronta(ligada)) {
        enviar_a_pagina(ligada, {0, comando_id, chamada});
        return;
    }
    const std::uint64_t serie = proxima_serie_++;
    ligada.pendentes.push_back({serie, comando_id, chamada});
    if (agendar_)
        agendar_(kEsperaPelaPagina, [this, viva = std::weak_ptr<bool>(viva_), conta, serie] {
            if (viva.lock()) expirar(conta, serie);
        });
}

bool WebviewsDasContas::pagina_pronta(const Ligada& ligada) const {
    return ligada.despachante_pronto &&
           origem_de(ligada.webview->endereco_confirmado()) == ligada.origem_do_whatsapp;
}

void WebviewsDasContas::ao_despachante_pronto(const std::string& conta) {
    auto it = webviews_.find(conta);
    if (it == webviews_.end()) return;
    auto& ligada = it->second;
    ligada.despachante_pronto = true;
    // In arrival order; the page runs each from a promise continuation, so they keep it there too.
    auto pendentes = std::move(ligada.pendentes);
    ligada.pendentes.clear();
    for (const auto& pendente : pendentes) enviar_a_pagina(ligada, pendente);
}

void WebviewsDasContas::enviar_a_pagina(Ligada& ligada, const Pendente& pendente) {
    ligada.em_curso.insert(pendente.comando_id);
    ligada.webview->chamar(pendente.chamada);
}

bool WebviewsDasContas::resposta_esperada(Ligada& ligada, const std::string& comando_id) {
    if (auto em_curso = ligada.em_curso.find(comando_id); em_curso != ligada.em_curso.end()) {
        ligada.em_curso.erase(em_curso);
        return true;
    }
    auto& pendentes = ligada.pendentes;
    auto pendente = std::find_if(pendentes.begin(), pendentes.end(),
                                 [&](const Pendente& p) { return p.comando_id == comando_id; });
    if (pendente == pendentes.end()) return false;
    pendentes.erase(pendente);  // answered before its turn: it must not run and answer again
    return true;
}

void WebviewsDasContas::recusar_resposta(Ligada& ligada, const std::string& conta, const std::string& comando_id) {
    // A page can answer in a loop: one line a minute, with how many went without a line since.
    const auto agora = relogio_();
    if (ligada.ultima_recusa && agora - *ligada.ultima_recusa < std::chrono::minutes(1)) {
        ++ligada.recusas_caladas;
        return;
    }
    // The id is the page's text: cut to a sane length, on a character boundary.
    std::size_t corte = std::min<std::size_t>(comando_id.size(), 80);
    while (corte > 0 && corte < comando_id.size() && (static_cast<unsigned char>(comando_id[corte]) & 0xC0) == 0x80)
        --corte;
    std::string linha = "[miru] resposta da pagina de " + conta + " descartada: o comando " +
                        comando_id.substr(0, corte) + (corte < comando_id.size() ? "..." : "") +
                        " nao espera resposta desta pagina";
    if (ligada.recusas_caladas > 0)
        linha += " (e mais " + std::to_string(ligada.recusas_caladas) + " desde a ultima linha)";
    registrar(linha);
    ligada.ultima_recusa = agora;
    ligada.recusas_caladas = 0;
}

bool WebviewsDasContas::resumo_da_recuperacao(const std::string& conta, const std::string& texto) {
    auto resumo = mensagem_do_tipo(texto, kTipoResumoDaRecuperacao);
    if (!resumo) return false;
    // The host's own business: neither the backend's nor the app pages'.
    if (recuperacao_) recuperacao_->resumo(conta, resumo->value("dados", nlohmann::json()));
    return true;
}

void WebviewsDasContas::acompanhar_recuperacao(Ligada& ligada, const std::string& conta, const std::string& texto) {
    if (!recuperacao_) return;
    if (auto pronta = mensagem_do_tipo(texto, "pronta")) {
        const auto dados = pronta->value("dados", nlohmann::json());
        ligada.webview->executar_script(recuperacao_->pedir(conta, dados.is_string() ? dados.get<std::string>() : ""));
    } else if (auto mensagem = mensagem_do_tipo(texto, "mensagem")) {
        const auto dados = mensagem->value("dados", nlohmann::json());
        if (!dados.is_object()) return;
        const auto id = dados.find("id");
        const auto t = dados.find("t");
        if (id != dados.end() && id->is_string() && t != dados.end() && t->is_number_integer())
            recuperacao_->relatada(conta, t->get<std::int64_t>(), id->get<std::string>());
    }
}

void WebviewsDasContas::pagina_recarregando(const std::string& conta) {
    auto it = webviews_.find(conta);
    if (it == webviews_.end()) return;
    auto& ligada = it->second;
    ligada.despachante_pronto = false;
    const auto em_curso = std::exchange(ligada.em_curso, {});
    for (const auto& id : em_curso) responder_sem_pagina(ligada, conta, id, "a pagina da conta foi recarregada");
}

bool WebviewsDasContas::recarregar(const std::string& conta) {
    auto it = webviews_.find(conta);
    if (it == webviews_.end() || !it->second.vigia) return false;
    if (it->second.autenticacao) it->second.autenticacao->recomecar();
    it->second.vigia->recarregar_a_pedido();
    return true;
}

void WebviewsDasContas::expirar(const std::string& conta, std::uint64_t serie) {
    auto it = webviews_.find(conta);
    if (it == webviews_.end()) return;
    auto& pendentes = it->second.pendentes;
    auto pendente = std::find_if(pendentes.begin(), pendentes.end(), [&](const Pendente& p) { return p.serie == serie; });
    if (pendente == pendentes.end()) return;
    const Pendente vencido = std::move(*pendente);
    pendentes.erase(pendente);
    responder_sem_pagina(it->second, conta, vencido.comando_id, "pagina da conta ainda nao carregada");
}

// The page's reply could not come, so the host gives the one the page would give without its
// dispatcher.
void WebviewsDasContas::responder_sem_pagina(const Ligada& ligada, const std::string& conta,
                                             const std::string& comando_id, const char* detalhe) {
    const nlohmann::json resposta = {
        {"tipo", canal::kTipoRespostaDaPagina},
        {"dados",
         {{"id", comando_id},
          {"resultado", {{"ok", false}, {"erro", {{"codigo", "DESCONHECIDO"}, {"detalhe", detalhe}}}}}}}};
    canal::tratar_mensagem_da_pagina(ligada.canal, conta, resposta.dump());
}

void WebviewsDasContas::esquecer(const std::string& conta) {
    auto it = webviews_.find(conta);
    if (it == webviews_.end()) return;
    const Ligada ligada = std::move(it->second);
    webviews_.erase(it);
    if (recuperacao_) recuperacao_->esquecer(conta);
    for (const auto& pendente : ligada.pendentes)
        responder_sem_pagina(ligada, conta, pendente.comando_id, "aba da conta fechada");
    for (const auto& id : ligada.em_curso) responder_sem_pagina(ligada, conta, id, "aba da conta fechada");
    if (ligada.canal.estado_do_canal) ligada.canal.estado_do_canal->esquecer_status(conta);
}

}  // namespace miru::webview
