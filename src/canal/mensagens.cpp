#include "canal/mensagens.h"

#include <chrono>

namespace miru::canal {

namespace {

// A member of an object, or nullptr (also when `valor` is not an object).
const json* membro(const json* valor, const char* nome) {
    // Accepting null and non-objects lets callers chain lookups on page data without checking its
    // shape first.
    if (valor == nullptr || !valor->is_object()) return nullptr;
    auto it = valor->find(nome);
    return it == valor->end() ? nullptr : &*it;
}

bool e_texto(const json* valor) { return valor != nullptr && valor->is_string(); }
const std::string& texto_de(const json* valor) { return valor->get_ref<const std::string&>(); }
const char* booleano(bool valor) { return valor ? "true" : "false"; }

// true only when the member is the JSON boolean true.
bool verdadeiro(const json* dados, const char* nome) {
    const json* v = membro(dados, nome);
    return v != nullptr && v->is_boolean() && v->get<bool>();
}

MensagemDoCanal status(const AlcasDoCanal& alcas, const std::string& conta, const char* estado,
                       const char* motivo, const std::string* numero_e164 = nullptr,
                       bool com_numero = false) {
    EscritorDeObjeto o;
    o.texto("contaId", conta);
    o.texto("id", "status-" + std::to_string(alcas.contador_de_eventos->tirar()));
    if (motivo) o.texto("motivo", motivo);
    else o.json_cru("motivo", "null");
    if (com_numero) {
        if (numero_e164) o.texto("numeroE164", *numero_e164);
        else o.json_cru("numeroE164", "null");
    }
    o.texto("status", estado);
    o.texto("tipo", "status");
    return {"status", std::move(o).fim()};
}

MensagemDoCanal qr(const AlcasDoCanal& alcas, const std::string& conta, const std::string& codigo,
                   Agora agora) {
    EscritorDeObjeto o(128 + codigo.size());
    o.texto("contaId", conta);
    o.texto("expiraEm", formatar_instante(agora + std::chrono::seconds(60)));
    o.texto("id", "qr-" + std::to_string(alcas.contador_de_eventos->tirar()));
    o.texto("qr", codigo);
    o.texto("tipo", "qr");
    return {"qr", std::move(o).fim()};
}

MensagemDoCanal mensagem(const std::string& conta, const json& dados, Agora agora) {
    const std::string& id = texto_de(membro(&dados, "id"));
    const json* tipo = membro(&dados, "tipo");
    const char* conteudo = "texto";
    if (e_texto(tipo) && texto_de(tipo) == "midia") conteudo = "midia";
    else if (e_texto(tipo) && texto_de(tipo) == "outro") conteudo = "outro";
    const json* texto = membro(&dados, "texto");
    EscritorDeObjeto o(256 + (e_texto(texto) ? texto_de(texto).size() : 0));
    o.texto("contaId", conta);
    o.texto("conteudo", conteudo);
    o.texto("de", texto_de(membro(&dados, "de")));
    o.texto("id", id);
    o.texto("mensagemId", id);
    o.texto("recebidaEm", instante_da_pagina(membro(&dados, "t"), agora));
    if (e_texto(texto)) o.texto("texto", texto_de(texto));
    else o.json_cru("texto", "null");
    o.texto("tipo", "mensagem");
    return {"mensagem", std::move(o).fim()};
}

MensagemDoCanal chamada(const std::string& conta, const json& dados, Agora agora) {
    const std::string& id = texto_de(membro(&dados, "chamadaId"));
    EscritorDeObjeto o;
    o.texto("chamadaId", id);
    o.texto("contaId", conta);
    o.texto("de", texto_de(membro(&dados, "de")));
    o.json_cru("deGrupo", booleano(verdadeiro(&dados, "deGrupo")));
    o.texto("em", instante_da_pagina(membro(&dados, "t"), agora));
    o.texto("id", id);
    o.texto("tipo", "chamada");
    o.json_cru("video", booleano(verdadeiro(&dados, "video")));
    return {"chamada", std::move(o).fim()};
}

}  // namespace

std::string mensagem_resposta(const std::string& comando_id, const json& resultado) {
    EscritorDeObjeto o;
    o.texto("comandoId", comando_id);
    o.json_cru("resultado", escrever_json(resultado));
    o.texto("tipo", "resposta");
    return std::move(o).fim();
}

std::vector<MensagemDoCanal> traduzir_evento(const AlcasDoCanal& alcas, const std::string& conta,
                                             const std::string& tipo, const json* dados, Agora agora) {
    std::vector<MensagemDoCanal> saida;
    if (tipo == "qr") {
        if (e_texto(dados) && !texto_de(dados).empty()) saida.push_back(qr(alcas, conta, texto_de(dados), agora));
    } else if (tipo == "autenticada") {
        saida.push_back(status(alcas, conta, "CONECTANDO", nullptr));
    } else if (tipo == "pronta") {
        const bool tem_numero = e_texto(dados) && !texto_de(dados).empty();
        const std::string numero = tem_numero ? "+" + texto_de(dados) : std::string();
        saida.push_back(status(alcas, conta, "ATIVA", nullptr, tem_numero ? &numero : nullptr, true));
    } else if (tipo == "motivo_saida") {
        if (e_texto(dados)) alcas.estado_do_canal->lembrar_motivo_de_saida(conta, texto_de(dados));
    } else if (tipo == "logout") {
        const bool banido = alcas.estado_do_canal->motivo_de_saida(conta) == "account_locked";
        saida.push_back(status(alcas, conta, "DESCONECTADA", banido ? "BANIDO" : "LOGOUT_REMOTO"));
    } else if (tipo == "mensagem") {
        if (e_texto(membro(dados, "id")) && e_texto(membro(dados, "de")))
            saida.push_back(mensagem(conta, *dados, agora));
    } else if (tipo == "chamada") {
        if (e_texto(membro(dados, "chamadaId")) && e_texto(membro(dados, "de")))
            saida.push_back(chamada(conta, *dados, agora));
    } else if (tipo == "confirmacao") {
        const json* nivel = membro(dados, "nivel");
        const json* ids = membro(dados, "ids");
        if (e_texto(nivel) && (*nivel == "lida" || *nivel == "entregue" || *nivel == "enviada") &&
            ids != nullptr && ids->is_array()) {
            const std::string em = formatar_instante(agora);  // one moment for the whole event
            const std::string& n = texto_de(nivel);
            for (const json& id : *ids) {
                if (!id.is_string()) continue;
                const std::string& m = id.get_ref<const std::string&>();
                EscritorDeObjeto o;
                o.texto("contaId", conta);
                o.texto("em", em);
                o.texto("id", m + ":" + n);
                o.texto("mensagemId", m);
                o.texto("nivel", n);
                o.texto("tipo", "confirmacao");
                saida.push_back({"confirmacao", std::move(o).fim()});
            }
        }
    }
    return saida;
}

bool tratar_mensagem_da_pagina(const AlcasDoCanal& alcas, const std::string& conta,
                               std::string_view texto, Agora agora) {
    std::optional<json> mensagem = ler_json(texto);
    if (!mensagem) return true;
    const json* tipo = membro(&*mensagem, "tipo");
    const json* dados = membro(&*mensagem, "dados");
    if (e_texto(tipo) && texto_de(tipo) == kTipoRespostaDaPagina) {
        // A command reply goes to the backend and nowhere else.
        const json* id = membro(dados, "id");
        if (!e_texto(id)) return false;
        static const json nulo;
        const json* resultado = membro(dados, "resultado");
        enfileirar(alcas, mensagem_resposta(texto_de(id), resultado ? *resultado : nulo), conta, ClasseDoTexto::resposta);
        return false;
    }
    static const std::string vazio;
    const std::string& nome = e_texto(tipo) ? texto_de(tipo) : vazio;
    for (MensagemDoCanal& saida : traduzir_evento(alcas, conta, nome, dados, agora)) {
        if (saida.tipo == "status") alcas.estado_do_canal->lembrar_status(conta, saida.texto);
        const bool estado = saida.tipo == "status" || saida.tipo == "qr";
        enfileirar(alcas, std::move(saida.texto), conta, estado ? ClasseDoTexto::estado : ClasseDoTexto::evento);
    }
    return true;
}

void informar_conectando(const AlcasDoCanal& alcas, const std::string& conta) {
    if (!alcas.estado_do_canal || !alcas.contador_de_eventos || !alcas.fila_de_saida) return;
    MensagemDoCanal saida = status(alcas, conta, "CONECTANDO", nullptr);
    alcas.estado_do_canal->lembrar_status(conta, saida.texto);
    enfileirar(alcas, std::move(saida.texto), conta, ClasseDoTexto::estado);
}

}  // namespace miru::canal
