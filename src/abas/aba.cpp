/*
 * Turns page events into tab states and the registry into the JSON list the page reads. A tab
 * lives in two places, its data in `abas` and its place in `ordem`, and `ativa` names one of those
 * ids, so a change to one has to keep the others in step, as `remover` does. Nothing here takes a
 * lock.
 */
#include "abas/aba.h"

#include <algorithm>
#include <limits>
#include <set>

namespace miru::abas {

std::string_view nome_do_estado(EstadoAba estado) {
    switch (estado) {
        case EstadoAba::conectando: return "conectando";
        case EstadoAba::pedindo_qr: return "pedindo_qr";
        case EstadoAba::no_ar: return "no_ar";
        case EstadoAba::caiu: return "caiu";
        case EstadoAba::parou: return "parou";
    }
    return "conectando";
}

std::optional<EstadoAba> estado_do_evento(std::string_view tipo, const nlohmann::json* dados) {
    if (tipo == "qr") {
        // The checks run in this order because `get_ref` throws on a value that is not a string.
        if (dados == nullptr || !dados->is_string() || dados->get_ref<const std::string&>().empty())
            return std::nullopt;
        return EstadoAba::pedindo_qr;
    }
    if (tipo == "autenticada") return EstadoAba::conectando;
    if (tipo == "pronta") return EstadoAba::no_ar;
    if (tipo == "logout") return EstadoAba::caiu;
    return std::nullopt;
}

nlohmann::json RegistroAbas::lista() const {
    auto saida = nlohmann::json::array();
    for (const auto& id : ordem) {
        auto it = abas.find(id);
        // `find` leaves the map as it is, so an id without a tab gives no record.
        if (it == abas.end()) continue;
        const Aba& aba = it->second;
        nlohmann::json registro{{"contaId", id},
                                {"apelido", aba.apelido},
                                {"estado", nome_do_estado(aba.estado)},
                                {"ativa", ativa.has_value() && *ativa == id},
                                {"naoLidas", aba.nao_lidas}};
        if (!aba.numero.empty()) registro["numero"] = "+" + aba.numero;
        if (aba.numero_de_abertura > 0) registro["numeroDeAbertura"] = aba.numero_de_abertura;
        if (!aba.motivo_de_saida.empty()) registro["motivoSaida"] = aba.motivo_de_saida;
        if (aba.estado == EstadoAba::parou) registro["motivoParada"] = aba.motivo_da_parada;
        registro["cor"] = aba.cor;
        registro["zoom"] = aba.zoom;
        if (aba.silencio_ate) {
            // The largest int64 means quiet with no end and goes out as null; any other value goes
            // out as milliseconds.
            const bool sem_fim = *aba.silencio_ate == std::numeric_limits<std::int64_t>::max();
            registro["silencio"] = {{"ate", sem_fim ? nlohmann::json(nullptr) : nlohmann::json(*aba.silencio_ate)}};
        }
        saida.push_back(std::move(registro));
    }
    return saida;
}

void RegistroAbas::remover(const std::string& conta_id) {
    abas.erase(conta_id);
    std::erase(ordem, conta_id);
    if (ativa == conta_id) {
        // `ordem` has already lost the id, so `front` is a remaining tab: removing active b from
        // a, b, c activates a.
        if (ordem.empty()) ativa.reset();
        else ativa = ordem.front();
    }
}

bool RegistroAbas::permutacao_valida(const std::vector<std::string>& nova) const {
    if (nova.size() != ordem.size()) return false;
    // With equal sizes, a repeated id shrinks its set: a, a, b against a, b, c compares {a, b}
    // with {a, b, c} and fails.
    return std::set<std::string>(nova.begin(), nova.end()) ==
           std::set<std::string>(ordem.begin(), ordem.end());
}

}  // namespace miru::abas
