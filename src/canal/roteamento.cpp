#include "canal/roteamento.h"

#include "canal/mensagens.h"
#include "comum/log.h"

namespace miru::canal {

namespace {

// dump() throws on invalid UTF-8 by default; the fallback keeps the script well-formed in that
// case.
std::string como_json_ou(const json& valor, const char* reserva) {
    try {
        return valor.dump();
    } catch (const std::exception&) {
        return reserva;
    }
}

void registrar_sem_webview(const std::string& conta) {
    registrar("[miru] ExecuteScript sem webview da conta " + conta + "; chamada ignorada");
}

}  // namespace

std::string montar_script(const std::string& comando_id, const std::string& metodo,
                          const json& carga) {
    // Must equal kTipoRespostaDaPagina, or tratar_mensagem_da_pagina would treat the reply as an
    // ordinary page event.
    static constexpr std::string_view kResposta = "miru:canal-resposta";
    // Written as JSON, the values become JavaScript literals, so a quote inside one can't end the
    // string early.
    const std::string id = como_json_ou(json(comando_id), "\"\"");
    const std::string met = como_json_ou(json(metodo), "\"\"");
    const std::string arg = como_json_ou(carga, "{}");
    std::string s;
    s.reserve(id.size() + met.size() + arg.size() + 512);
    s += "(function(){var id=";
    s += id;
    // Calling the dispatcher inside then() turns a synchronous throw into a rejection, which the
    // final catch reports like any other failure.
    s += ";Promise.resolve().then(function(){return window.miruCanal.despachar(";
    s += met;
    s += ",";
    s += arg;
    s += ");}).then(function(r){window.chrome.webview.postMessage(JSON.stringify({tipo:'";
    s += kResposta;
    // JSON.stringify leaves out undefined members, so undefined is sent as null to keep resultado
    // in the reply.
    s += "',dados:{id:id,resultado:(r===undefined?null:r)}}));}).catch(function(e){"
         "window.chrome.webview.postMessage(JSON.stringify({tipo:'";
    s += kResposta;
    s += "',dados:{id:id,resultado:{ok:false,erro:{codigo:'DESCONHECIDO',detalhe:String(e)}}}}));"
         "});})()";
    return s;
}

plataforma::ChamadaNaPagina montar_chamada(const std::string& comando_id, const std::string& metodo,
                                           const json& carga) {
    static constexpr std::string_view kCorpo =
        "Promise.resolve().then(function(){return window.miruCanal.despachar(metodo,JSON.parse(carga));})"
        ".then(function(r){window.chrome.webview.postMessage(JSON.stringify({tipo:'miru:canal-resposta',"
        "dados:{id:id,resultado:(r===undefined?null:r)}}));}).catch(function(e){"
        "window.chrome.webview.postMessage(JSON.stringify({tipo:'miru:canal-resposta',"
        "dados:{id:id,resultado:{ok:false,erro:{codigo:'DESCONHECIDO',detalhe:String(e)}}}}));});";
    return {kCorpo, {{"id", comando_id}, {"metodo", metodo}, {"carga", como_json_ou(carga, "{}")}}};
}

void rotear_comando(std::string_view texto, const OperacoesDeRoteamento& operacoes) {
    std::optional<json> comando = ler_json(texto);
    if (!comando || !comando->is_object()) return;
    auto campo = [&](const char* nome) -> const json* {
        auto it = comando->find(nome);
        return it == comando->end() ? nullptr : &*it;
    };
    const json* tipo = campo("tipo");
    const json* comando_id = campo("comandoId");
    const json* metodo = campo("metodo");
    if (!tipo || *tipo != "comando") return;
    if (!comando_id || !comando_id->is_string() || !metodo || !metodo->is_string()) return;
    const std::string& nome = metodo->get_ref<const std::string&>();
    const json* conta_json = campo("contaId");
    if (!conta_json || !conta_json->is_string()) {
        registrar("[miru][canal] comando " + nome + " sem contaId; ignorado");
        return;
    }
    const std::string& conta = conta_json->get_ref<const std::string&>();

    if (nome == "abrirSessao") {
        Resultado<void> aberta = operacoes.abrir_aba ? operacoes.abrir_aba(conta)
                                                     : Resultado<void>(erro("abas indisponiveis"));
        if (!aberta) registrar("[miru][canal] falha ao abrir a aba de " + conta + ": " + aberta.erro());
    }

    const json* carga = campo("carga");
    const std::string& id = comando_id->get_ref<const std::string&>();
    const json& argumentos = carga ? *carga : json::object();
    bool agendado = false;
    if (operacoes.no_fio_da_ui && operacoes.executar_comando) {
        agendado = operacoes.no_fio_da_ui([executar = operacoes.executar_comando, conta, id,
                                           chamada = montar_chamada(id, nome, argumentos)] {
            executar(conta, id, chamada);
        });
    } else if (operacoes.no_fio_da_ui) {
        agendado = operacoes.no_fio_da_ui([executar = operacoes.executar_na_conta, conta,
                                           script = montar_script(id, nome, argumentos)] {
            if (executar) executar(conta, script);
            else registrar_sem_webview(conta);
        });
    }
    if (!agendado) registrar("[miru][canal] nao consegui agendar comando no fio principal");
}

Roteamento::Roteamento(OperacoesDeRoteamento operacoes)
    : operacoes_(std::make_shared<OperacoesDeRoteamento>(std::move(operacoes))) {}

void Roteamento::ligar(OperacoesDeRoteamento operacoes) {
    // Built before locking, so the mutex covers just the pointer swap.
    auto novas = std::make_shared<const OperacoesDeRoteamento>(std::move(operacoes));
    std::lock_guard guarda(trava_);
    operacoes_ = std::move(novas);
}

void Roteamento::rotear(std::string_view texto) const {
    std::shared_ptr<const OperacoesDeRoteamento> operacoes;
    {
        std::lock_guard guarda(trava_);
        // Holding a reference to the current set lets ligar() replace it meanwhile: this command
        // finishes with the old operations. They run without the lock, so one of them may itself
        // call ligar().
        operacoes = operacoes_;
    }
    rotear_comando(texto, *operacoes);
}

}  // namespace miru::canal
