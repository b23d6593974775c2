/*
 * Translates what an account's page posts into messages for the backend. The raw text is parsed,
 * and a command reply is wrapped and queued at once; anything else goes through the event
 * translation, which yields zero or more messages. Each of these is written out and queued, and
 * status texts are also kept in the channel state. The returned flag tells the caller whether to
 * broadcast the raw text.
 */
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

json status(const AlcasDoCanal& alcas, const std::string& conta, const char* estado, json motivo) {
    // The counter is taken while the message is built, so building one that is then not sent would
    // leave a gap in the ids.
    return json{{"contaId", conta},
                {"id", "status-" + std::to_string(alcas.contador_de_eventos->tirar())},
                {"motivo", std::move(motivo)},
                {"status", estado},
                {"tipo", "status"}};
}

json qr(const AlcasDoCanal& alcas, const std::string& conta, const std::string& codigo, Agora agora) {
    return json{{"contaId", conta},
                {"expiraEm", formatar_instante(agora + std::chrono::seconds(60))},
                {"id", "qr-" + std::to_string(alcas.contador_de_eventos->tirar())},
                {"qr", codigo},
                {"tipo", "qr"}};
}

// The caller must have checked that id and de are strings: the constant operator[] has no defined
// result for a missing member.
json mensagem(const std::string& conta, const json& dados, Agora agora) {
    const std::string& id = dados["id"].get_ref<const std::string&>();
    const json* tipo = membro(&dados, "tipo");
    const char* conteudo = "texto";
    // Any other kind, or none, is reported as "texto".
    if (e_texto(tipo) && *tipo == "midia") conteudo = "midia";
    else if (e_texto(tipo) && *tipo == "outro") conteudo = "outro";
    const json* texto = membro(&dados, "texto");
    return json{{"contaId", conta},
                {"conteudo", conteudo},
                {"de", dados["de"]},
                {"id", id},
                {"mensagemId", id},
                {"recebidaEm", instante_da_pagina(membro(&dados, "t"), agora)},
                {"texto", e_texto(texto) ? *texto : json(nullptr)},
                {"tipo", "mensagem"}};
}

// A value of another type, such as 1 or "true", counts as false.
bool booleano_ou_falso(const json& dados, const char* nome) {
    const json* v = membro(&dados, nome);
    return v != nullptr && v->is_boolean() && v->get<bool>();
}

// Needs chamadaId and de to be present, as traduzir_evento checks before calling.
json chamada(const std::string& conta, const json& dados, Agora agora) {
    const json& id = dados["chamadaId"];
    return json{{"chamadaId", id},
                {"contaId", conta},
                {"de", dados["de"]},
                {"deGrupo", booleano_ou_falso(dados, "deGrupo")},
                {"em", instante_da_pagina(membro(&dados, "t"), agora)},
                {"id", id},
                {"tipo", "chamada"},
                {"video", booleano_ou_falso(dados, "video")}};
}

}  // namespace

json mensagem_resposta(const std::string& comando_id, json resultado) {
    return json{{"comandoId", comando_id}, {"resultado", std::move(resultado)}, {"tipo", "resposta"}};
}

std::vector<json> traduzir_evento(const AlcasDoCanal& alcas, const std::string& conta,
                                  const std::string& tipo, const json* dados, Agora agora) {
    std::vector<json> saida;
    if (tipo == "qr") {
        if (e_texto(dados) && !dados->get_ref<const std::string&>().empty())
            saida.push_back(qr(alcas, conta, dados->get_ref<const std::string&>(), agora));
    } else if (tipo == "autenticada") {
        saida.push_back(status(alcas, conta, "CONECTANDO", nullptr));
    } else if (tipo == "pronta") {
        // The numeroE164 member is added only to this status; it is null when the page gives no
        // number, and otherwise the page's text with a plus in front.
        json s = status(alcas, conta, "ATIVA", nullptr);
        if (e_texto(dados) && !dados->get_ref<const std::string&>().empty())
            s["numeroE164"] = "+" + dados->get_ref<const std::string&>();
        else
            s["numeroE164"] = nullptr;
        saida.push_back(std::move(s));
    } else if (tipo == "motivo_saida") {
        // Produces no message; the reason waits in the channel state for a logout event, so it has
        // to arrive before that event to affect it.
        if (e_texto(dados))
            alcas.estado_do_canal->lembrar_motivo_de_saida(conta, dados->get<std::string>());
    } else if (tipo == "logout") {
        // An account with no recorded reason compares unequal and gives LOGOUT_REMOTO. Reading
        // doesn't remove the reason, so it applies until another replaces it.
        const bool banido = alcas.estado_do_canal->motivo_de_saida(conta) == "account_locked";
        saida.push_back(status(alcas, conta, "DESCONECTADA", banido ? "BANIDO" : "LOGOUT_REMOTO"));
    } else if (tipo == "mensagem") {
        // A message lacking a text id or sender yields nothing. The check also proves that dados
        // is a non-null object, which the dereference relies on.
        if (e_texto(membro(dados, "id")) && e_texto(membro(dados, "de")))
            saida.push_back(mensagem(conta, *dados, agora));
    } else if (tipo == "chamada") {
        if (e_texto(membro(dados, "chamadaId")) && e_texto(membro(dados, "de")))
            saida.push_back(chamada(conta, *dados, agora));
    } else if (tipo == "confirmacao") {
        const json* nivel = membro(dados, "nivel");
        const json* ids = membro(dados, "ids");
        // An unknown level drops the whole event, whereas an id that is not a string is skipped on
        // its own below.
        if (e_texto(nivel) && (*nivel == "lida" || *nivel == "entregue" || *nivel == "enviada") &&
            ids != nullptr && ids->is_array()) {
            const std::string em = formatar_instante(agora);  // one moment for the whole event
            const std::string& n = nivel->get_ref<const std::string&>();
            for (const json& id : *ids) {
                if (!id.is_string()) continue;
                const std::string& m = id.get_ref<const std::string&>();
                // The level is part of the id, so confirmations of one message at different levels
                // stay distinct: "ABC" gives "ABC:entregue" and later "ABC:lida".
                saida.push_back(json{{"contaId", conta},
                                     {"em", em},
                                     {"id", m + ":" + n},
                                     {"mensagemId", m},
                                     {"nivel", n},
                                     {"tipo", "confirmacao"}});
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
    // Not const, so that a command's result, which may be large, can be moved out instead of
    // copied.
    json* dados = nullptr;
    if (mensagem->is_object()) {
        auto it = mensagem->find("dados");
        if (it != mensagem->end()) dados = &*it;
    }
    if (e_texto(tipo) && *tipo == kTipoRespostaDaPagina) {
        // A command reply goes to the backend and nowhere else.
        const json* id = membro(dados, "id");
        // Without a text id the reply can't be matched to a command, so it is dropped; it is still
        // not broadcast.
        if (!e_texto(id)) return false;
        json resultado = nullptr;
        // The id found above proves that dados is an object. A reply without resultado is sent
        // with null.
        if (auto it = dados->find("resultado"); it != dados->end()) resultado = std::move(*it);
        enfileirar(alcas, escrever_json(mensagem_resposta(id->get<std::string>(), std::move(resultado))));
        return false;
    }
    const std::string vazio;
    // A message without a text tipo gets a name that matches no event, so it queues nothing but is
    // still broadcast.
    const std::string& nome = e_texto(tipo) ? tipo->get_ref<const std::string&>() : vazio;
    for (json& saida : traduzir_evento(alcas, conta, nome, dados, agora)) {
        std::string linha = escrever_json(saida);
        // Stores a copy before linha is moved into the queue, so the replayed status is the same
        // text, id included.
        if (saida["tipo"] == "status") alcas.estado_do_canal->lembrar_status(conta, linha);
        enfileirar(alcas, std::move(linha));
    }
    return true;
}

}  // namespace miru::canal
