#include "verificador/controle.h"

#include <chrono>
#include <thread>

namespace miru::verificador {

json Controle::pedir(const std::string& metodo, const std::string& caminho, const std::optional<json>& corpo) {
    simulador::Pedido pedido;
    pedido.metodo = metodo;
    const auto interrogacao = caminho.find('?');
    pedido.caminho = "/dev" + caminho.substr(0, interrogacao);
    if (interrogacao != std::string::npos) pedido.consulta = simulador::ler_consulta(caminho.substr(interrogacao + 1));
    pedido.cabecalhos = {{"host", "127.0.0.1"}, {"content-type", "application/json"}};
    if (corpo) pedido.corpo = corpo->dump();
    auto resposta = backend_.atender(pedido);
    return json::parse(resposta.corpo, nullptr, false);
}

std::string Controle::token_de_canal(const std::string& email) {
    auto r = pedir("POST", "/tokens-canal", json{{"email", email}, {"rotulo", "miru-verificador"}});
    return r.is_object() && r.contains("tokenCanal") ? r["tokenCanal"].get<std::string>() : "";
}

std::string Controle::comando(const std::string& conta, const std::string& metodo, const std::optional<json>& carga) {
    json corpo{{"contaId", conta}, {"metodo", metodo}};
    if (carga) corpo["carga"] = *carga;
    auto r = pedir("POST", "/comandos", corpo);
    return r.is_object() && r.contains("comandoId") ? r["comandoId"].get<std::string>() : "";
}

std::optional<json> Controle::resposta(const std::string& comando_id, int segundos) {
    if (comando_id.empty()) return std::nullopt;
    const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
    while (std::chrono::steady_clock::now() < fim) {
        auto r = pedir("GET", "/comandos/" + comando_id);
        if (r.is_object() && r.value("respondido", false)) return r.value("resultado", json());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return std::nullopt;
}

json Controle::mensagens(const std::string& consulta) {
    auto r = pedir("GET", "/mensagens?" + consulta);
    return r.is_object() && r.contains("itens") ? r["itens"] : json::array();
}

std::size_t Controle::conexoes() {
    auto r = pedir("GET", "/conexoes");
    return r.is_object() && r.contains("itens") ? r["itens"].size() : 0;
}

}  // namespace miru::verificador
