#include "webview/recuperacao.h"

#include <utility>

#include "canal/instante.h"
#include "comum/log.h"

namespace miru::webview {

RecuperacaoDeMensagens::RecuperacaoDeMensagens(std::shared_ptr<canal::ArmazemDeMarcas> marcas)
    : marcas_(std::move(marcas)) {}

std::string RecuperacaoDeMensagens::pedir(const std::string& conta, const std::string& numero) {
    // Another phone linked under this tab: its history is not the old one's to catch up.
    const auto outro = [&](const canal::MarcaDeMensagens& m) {
        return !m.numero.empty() && !numero.empty() && m.numero != numero;
    };
    canal::MarcaDeMensagens marca;
    bool tem_marca = false;
    if (auto guardada = marcas_ ? marcas_->ler(conta) : std::nullopt; guardada && !outro(*guardada)) {
        marca = std::move(*guardada);
        tem_marca = true;
        if (marca.numero.empty() && !numero.empty()) {
            marca.numero = numero;
            marcas_->gravar(conta, marca);
        }
    }
    if (auto local = nesta_execucao_.find(conta); local != nesta_execucao_.end()) {
        if (outro(local->second)) nesta_execucao_.erase(local);
        else if (tem_marca) marca = canal::a_mais_nova(std::move(marca), local->second);
    }
    pedidos_[conta] = {numero, !tem_marca};
    nlohmann::json pedido = {{"marca", nullptr}};
    if (tem_marca) pedido["marca"] = {{"t", marca.t}, {"ids", marca.ids}};
    return "window.miruRecuperarMensagens&&window.miruRecuperarMensagens(" + pedido.dump() + ");";
}

void RecuperacaoDeMensagens::relatada(const std::string& conta, std::int64_t t, const std::string& id) {
    auto& marca = nesta_execucao_[conta];
    canal::avancar(marca, t, id);
}

void RecuperacaoDeMensagens::resumo(const std::string& conta, const nlohmann::json& dados) {
    auto pedido = pedidos_.find(conta);
    if (pedido == pedidos_.end()) return;  // nobody asked: a page's word alone moves no mark
    const Pedido feito = std::move(pedido->second);
    pedidos_.erase(pedido);
    if (!dados.is_object()) return;
    if (auto erro = dados.find("erro"); erro != dados.end() && erro->is_string()) {
        registrar("[miru][canal] recuperacao de mensagens de " + conta + " falhou: " + erro->get<std::string>());
        return;
    }
    const auto inteiro = [&](const char* nome) -> std::int64_t {
        auto v = dados.find(nome);
        return v != dados.end() && v->is_number_integer() ? v->get<std::int64_t>() : 0;
    };
    if (feito.sem_marca) {
        auto marca = dados.find("marca");
        if (marca == dados.end() || !marca->is_object()) return;
        auto t = marca->find("t");
        if (t == marca->end() || !t->is_number_integer()) return;
        canal::MarcaDeMensagens inicial{t->get<std::int64_t>(), {}, feito.numero};
        if (auto ids = marca->find("ids"); ids != marca->end() && ids->is_array())
            for (const auto& id : *ids)
                if (id.is_string()) canal::avancar(inicial, inicial.t, id.get<std::string>());
        if (inicial.t < -62167219200 || inicial.t >= 253402300800) return;  // years 0000 to 9999 only
        if (marcas_) marcas_->gravar(conta, inicial);
        registrar("[miru][canal] " + conta + " sem marca de mensagens: comeca em " +
                  canal::formatar_instante(inicial.t) + "; o historico anterior nao e relatado");
        return;
    }
    registrar("[miru][canal] " + std::to_string(inteiro("relatadas")) + " mensagens recuperadas de " + conta);
    const auto deixadas = inteiro("deixadas");
    const auto cortadas = inteiro("conversasCortadas");
    if (deixadas > 0 || cortadas > 0)
        registrar("[miru][canal] recuperacao de " + conta + " limitada: " + std::to_string(deixadas) +
                  " mensagens alem das 2000 deixadas de fora, " + std::to_string(cortadas) +
                  " conversas com mais de 200 novas");
}

void RecuperacaoDeMensagens::esquecer(const std::string& conta) {
    nesta_execucao_.erase(conta);
    pedidos_.erase(conta);
}

}  // namespace miru::webview
