// The home screen and the company dashboard: /v1/inicio, /v1/avisos-operacao, the waiting
// contacts' photos, /v1/contas-whatsapp and /v1/metricas (the series by day and the summary).
#include <algorithm>

#include "backend-dev/erros.h"
#include "backend-dev/recursos/comum.h"
#include "backend-dev/recursos/recursos.h"

namespace miru::simulador {

namespace {

// The numbers' session states in the words of the seller's home.
std::string estado_para_o_vendedor(const std::string& status_sessao) {
    if (status_sessao == "ATIVA") return "conectado";
    if (status_sessao == "CONECTANDO") return "conectando";
    if (status_sessao == "BANIDA") return "banido";
    // Every other state lands here, so a status this function doesn't know shows as a number
    // somebody has to connect.
    return "precisa_conectar";
}

// The company has to be checked as well: ve_a_equipe is true for any team when the person sees the
// whole company, and would let another company's numbers through.
bool visivel(const Acesso& acesso, const NumeroWhatsapp& numero) {
    return numero.cliente_id == acesso.cliente_id && acesso.ve_a_equipe(numero.equipe_id);
}

json ou_nulo(const std::optional<std::string>& valor) { return valor ? json(*valor) : json(nullptr); }

// The stored score gives its days as "diasAtras"; the answer dates them from today.
json nota_datada(json nota, Instante agora) {
    // `nota` is a copy, so the stored score keeps its "diasAtras" and is dated afresh on each
    // request. With 2 days ago asked on 10 May the day is 8 May; on the 11th it would be 9 May.
    if (nota.contains("diasAtras")) {
        nota["dia"] = dia_antes(agora, nota["diasAtras"].get<int>());
        nota.erase("diasAtras");
    }
    for (auto& dia : nota["ultimosDias"]) {
        dia["dia"] = dia_antes(agora, dia["diasAtras"].get<int>());
        dia.erase("diasAtras");
    }
    return nota;
}

Resposta inicio(Estado& estado, const Acesso& acesso, Pedido&) {
    const auto& papel = acesso.usuario->papel;
    // These roles get the general view with its lists empty, yet present, so the answer keeps the
    // same members for everyone. They return before the score is looked up, so `minhaNota` is not
    // sent to them.
    if (papel == "admin" || papel == "dev" || papel == "supervisor")
        return Resposta::com_json(200, {{"visao", "geral"}, {"numeros", json::array()}, {"esperando", json::array()},
                                        {"semLeitura", json::array()}});

    // A seller's day covers the numbers they answer for; a reader's, their team's.
    const bool vendedor = papel == "operador";
    json numeros = json::array();
    json esperando = json::array();
    json sem_leitura = json::array();
    // Goes number by number: what the person may not see is skipped, then the rest is described
    // together with its waiting contacts. `esperando` therefore comes grouped by number, in stored
    // order, and not sorted by how long each contact has waited.
    for (const auto& numero : estado.dados.numeros) {
        if (!visivel(acesso, numero)) continue;
        // Narrows the team's numbers further for a seller. Both tests apply, so a number they
        // answer for that sits in another team stays out when they belong to a team.
        if (vendedor && numero.responsavel_id != acesso.usuario->id) continue;
        const auto situacao = estado_para_o_vendedor(numero.status_sessao);
        numeros.push_back({{"id", numero.id}, {"rotulo", numero.rotulo}, {"numeroE164", ou_nulo(numero.numero_e164)},
                           {"estado", situacao}, {"precisaDeAlguem", situacao == "precisa_conectar" || situacao == "banido"}});
        const auto& desligadas = estado.dados.sem_leitura;
        if (std::find(desligadas.begin(), desligadas.end(), numero.id) != desligadas.end()) sem_leitura.push_back(numero.id);
        for (const auto& espera : estado.dados.esperando) {
            if (espera.conta_id != numero.id) continue;
            json item = {{"contaId", espera.conta_id}, {"conversaId", espera.conversa_id}, {"desde", espera.desde},
                         {"rotulo", numero.rotulo}};
            // Unknown contact details are left out of the item, whereas a number's own missing
            // `numeroE164` above is sent as null.
            if (espera.nome) item["nome"] = *espera.nome;
            if (espera.numero_e164) item["numeroE164"] = *espera.numero_e164;
            esperando.push_back(std::move(item));
        }
    }
    json corpo = {{"visao", vendedor ? "meu_dia" : "equipe"}, {"numeros", numeros}, {"esperando", esperando},
                  {"semLeitura", sem_leitura}};
    // `minhaNota` is left out for a person without a stored score.
    if (auto nota = estado.dados.notas.find(acesso.usuario->id); nota != estado.dados.notas.end())
        corpo["minhaNota"] = nota_datada(nota->second, estado.agora());
    return Resposta::com_json(200, corpo);
}

Resposta avisos(Estado& estado, const Acesso& acesso, Pedido&) {
    json itens = json::array();
    for (const auto& aviso : estado.dados.avisos) {
        if (aviso.cliente_id != acesso.cliente_id) continue;
        json item = {{"chave", aviso.chave}, {"titulo", aviso.titulo}, {"texto", aviso.texto}};
        // An action exists when it has a target; a target without a label is sent with an empty
        // text.
        if (aviso.acao_para) item["acao"] = {{"para", *aviso.acao_para}, {"texto", aviso.acao_texto.value_or("")}};
        itens.push_back(std::move(item));
    }
    return Resposta::com_json(200, {{"itens", itens}});
}

// A drawn portrait in the contact's own colour; contacts without a photo get 404.
Resposta foto(Estado& estado, const Acesso& acesso, Pedido& pedido) {
    const auto conta = pedido.parametro("conta").value_or("");
    const auto conversa = pedido.parametro("conversa").value_or("");
    const auto* numero = estado.dados.numero(conta);
    // A number the person may not see gets the same 404 as an unknown one.
    if (!numero || !visivel(acesso, *numero)) return nao_encontrado();
    for (const auto& espera : estado.dados.esperando) {
        // Only contacts now in the waiting list and marked as having a photo match; for the others
        // the loop runs out and the answer is 404.
        if (espera.conta_id != conta || espera.conversa_id != conversa || !espera.com_foto) continue;
        static const char* cores[] = {"#ff8a5b", "#5b9bff", "#52c48a", "#c77dff", "#f2b134"};
        // The conversation id picks the colour, so a contact keeps it from request to request: a
        // hash of 12 gives 12 % 5 = 2, the third colour. std::hash promises equal results only
        // within one run of the program.
        const auto* cor = cores[std::hash<std::string>{}(conversa) % std::size(cores)];
        Resposta resposta;
        resposta.cabecalhos = {{"Content-Type", "image/svg+xml"}, {"Cache-Control", "private, max-age=3600"}};
        resposta.corpo = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"96\" viewBox=\"0 0 96 96\">") +
                         "<rect width=\"96\" height=\"96\" fill=\"" + cor + "\"/>" +
                         "<circle cx=\"48\" cy=\"38\" r=\"18\" fill=\"#fff\" opacity=\".85\"/>" +
                         "<path d=\"M14 96c4-22 18-32 34-32s30 10 34 32z\" fill=\"#fff\" opacity=\".85\"/></svg>";
        return resposta;
    }
    return nao_encontrado();
}

// Covers every number the person may see, so a seller with a team gets the team's numbers here and
// not just their own as in `inicio`. The session state goes out in its stored form, not in the
// seller's words.
Resposta contas(Estado& estado, const Acesso& acesso, Pedido&) {
    json itens = json::array();
    for (const auto& numero : estado.dados.numeros)
        if (visivel(acesso, numero))
            itens.push_back({{"id", numero.id}, {"rotulo", numero.rotulo}, {"statusSessao", numero.status_sessao},
                             {"numeroE164", ou_nulo(numero.numero_e164)}, {"equipeId", ou_nulo(numero.equipe_id)}});
    return Resposta::com_json(200, {{"itens", itens}});
}

// The days of the numbers the person may see, optionally of one number; nullopt when that number
// is not one of them.
std::optional<std::vector<const DiaDeMetricas*>> dias_visiveis(Estado& estado, const Acesso& acesso,
                                                               const std::optional<std::string>& so_a_conta) {
    // Checked up front so that a hidden or unknown number gives nullopt, while a visible one
    // without metrics gives an empty list.
    if (so_a_conta) {
        const auto* numero = estado.dados.numero(*so_a_conta);
        if (!numero || !visivel(acesso, *numero)) return std::nullopt;
    }
    // The pointers lead into the stored metrics: they hold while the lock is held and nothing is
    // added to or removed from that vector.
    std::vector<const DiaDeMetricas*> dias;
    for (const auto& dia : estado.dados.metricas) {
        if (so_a_conta && dia.conta_id != *so_a_conta) continue;
        const auto* numero = estado.dados.numero(dia.conta_id);
        // Days whose number is no longer stored are dropped, since nothing tells who may see them.
        if (numero && visivel(acesso, *numero)) dias.push_back(&dia);
    }
    return dias;
}

Resposta serie(Estado& estado, const Acesso& acesso, Pedido& pedido) {
    std::optional<std::string> conta;
    // An empty `contaId` counts as absent and asks for all the visible numbers.
    if (auto it = pedido.consulta.find("contaId"); it != pedido.consulta.end() && !it->second.empty()) conta = it->second;
    auto dias = dias_visiveis(estado, acesso, conta);
    if (!dias) return nao_encontrado();
    // Oldest day first, as the chart reads them.
    std::stable_sort(dias->begin(), dias->end(), [](const auto* a, const auto* b) { return a->dias_atras > b->dias_atras; });
    json itens = json::array();
    for (const auto* dia : *dias)
        itens.push_back({{"contaId", dia->conta_id}, {"dia", dia_antes(estado.agora(), dia->dias_atras)},
                         {"enviadas", dia->enviadas}, {"respostas", dia->respostas}, {"recebidas", dia->recebidas},
                         {"contatosNovos", dia->contatos_novos}, {"falhas", dia->falhas}, {"optouts", dia->optouts}});
    return Resposta::com_json(200, {{"itens", itens}});
}

Resposta resumo(Estado& estado, const Acesso& acesso, Pedido&) {
    // Dereferenced without a check because dias_visiveis gives nullopt only when one number is
    // asked for.
    const auto dias = *dias_visiveis(estado, acesso, std::nullopt);
    json itens = json::array();
    for (const auto& numero : estado.dados.numeros) {
        if (!visivel(acesso, numero)) continue;
        int enviadas = 0, respostas = 0, novos = 0, falhas = 0, optouts = 0;
        // Kept apart from the totals, so a number whose days are all zeros is still listed.
        bool tem_dias = false;
        for (const auto* dia : dias) {
            if (dia->conta_id != numero.id) continue;
            tem_dias = true;
            enviadas += dia->enviadas;
            respostas += dia->respostas;
            novos += dia->contatos_novos;
            falhas += dia->falhas;
            optouts += dia->optouts;
        }
        // A number appears the day after its first closed day.
        if (!tem_dias) continue;
        itens.push_back({{"contaId", numero.id}, {"rotulo", numero.rotulo}, {"enviadas", enviadas}, {"respostas", respostas},
                         {"taxaResposta", enviadas > 0 ? json(static_cast<double>(respostas) / enviadas) : json(nullptr)},
                         {"contatosNovos", novos}, {"falhas", falhas}, {"optouts", optouts}});
    }
    return Resposta::com_json(200, {{"itens", itens}});
}

}  // namespace

// All of these are reads, so they also work with a "view as" token. Which numbers appear is
// decided in the handlers through `visivel`; the permission here only opens the route.
void rotas_do_inicio(TabelaDeRotas& rotas, Backend& b) {
    rotas.adicionar("GET", "/v1/inicio", com_acesso(b, "me:ler", false, inicio));
    rotas.adicionar("GET", "/v1/avisos-operacao", com_acesso(b, "me:ler", false, avisos));
    rotas.adicionar("GET", "/v1/conversas/canais/{conta}/conversas/{conversa}/foto", com_acesso(b, "me:ler", false, foto));
    rotas.adicionar("GET", "/v1/contas-whatsapp", com_acesso(b, "me:ler", false, contas));
    rotas.adicionar("GET", "/v1/metricas", com_acesso(b, "metricas:ler", false, serie));
    rotas.adicionar("GET", "/v1/metricas/resumo", com_acesso(b, "metricas:ler", false, resumo));
}

}  // namespace miru::simulador
