// The tabs' host commands, one table of (name, argument shape, handler): the command layer
// refuses a missing or mistyped argument from the shape before a handler runs, so the handlers
// read their arguments as given. UI thread.
#include <algorithm>
#include <cmath>

#include "auth/armazem.h"
#include "casca/casca.h"

namespace miru::casca {

namespace {
// A WhatsApp chat id: digits (and a group's "-"), then "@c.us", "@g.us" or "@lid". Nothing else
// goes into the page's script.
bool id_de_conversa(const std::string& id) {
    const auto arroba = id.find('@');
    if (arroba == 0 || arroba == std::string::npos || id.size() > 64) return false;
    const std::string dominio = id.substr(arroba + 1);
    if (dominio != "c.us" && dominio != "g.us" && dominio != "lid") return false;
    return std::all_of(id.begin(), id.begin() + static_cast<std::ptrdiff_t>(arroba),
                       [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

const std::string& texto(const json& argumentos, const char* nome) {
    return argumentos.at(nome).get_ref<const std::string&>();
}
double numero(const json& argumentos, const char* nome) { return argumentos.at(nome).get<double>(); }

constexpr auto kTexto = TipoDoArgumento::texto;
constexpr auto kNumero = TipoDoArgumento::numero;

struct ComandoDaCasca {
    const char* nome;
    Forma forma;
    ComandosDoHost::Tratador tratar;
};
}  // namespace

void Casca::registrar_comandos(ComandosDoHost& comandos) {
    const auto nada = [](Resultado<void> feito) -> Resultado<json> {
        TENTAR(std::move(feito));
        return json(nullptr);
    };
    const ComandoDaCasca tabela[] = {
        {"abas_listar", {}, [this](const json&) -> Resultado<json> {
             auto estado = this->estado();
             if (!estado) return erro(kErroSemCasca);
             return estado->com_registro([](abas::RegistroAbas& r) { return r.lista(); });
         }},

        {"aba_ativar", {{"contaId", kTexto}}, [this, nada](const json& a) { return nada(ativar(texto(a, "contaId"))); }},

        // A waiting contact's bubble: the number's tab comes forward with that conversation open in
        // its page (once the page can: before that it simply shows the page).
        {"aba_abrir_conversa", {{"contaId", kTexto}, {"conversaId", kTexto}}, [this](const json& a) -> Resultado<json> {
             const auto& conta = texto(a, "contaId");
             const auto& conversa = texto(a, "conversaId");
             if (!id_de_conversa(conversa)) return erro("conversaId invalido");
             TENTAR(ativar(conta));
             webviews_.executar(conta, "window.miruApi && Promise.resolve().then(function () { return window.miruApi.abrirConversa(" +
                                           json(conversa).dump() + "); }).catch(function () {});");
             return json(nullptr);
         }},

        // A waiting contact's number that has no tab here: the seller opens it from the home, by the
        // backend's id and named as the backend names it (an open tab only comes forward).
        {"aba_abrir", {{"contaId", kTexto}, {"apelido", kTexto}}, [this, nada](const json& a) -> Resultado<json> {
             if (texto(a, "contaId").empty()) return erro("contaId vazio");
             return nada(abrir_aba(texto(a, "contaId"), texto(a, "apelido")));
         }},

        {"aba_adicionar", {}, [this, nada](const json&) { return nada(abrir_aba(auth::novo_uuid_v4(), std::nullopt)); }},

        {"aba_remover", {{"contaId", kTexto}, {"deslogar", TipoDoArgumento::booleano}}, [this, nada](const json& a) {
             return nada(remover(texto(a, "contaId"), a.at("deslogar").get<bool>()));
         }},

        // "Recarregar a página": the seller's own reload of an account's page, also one that stopped.
        {"aba_recarregar", {{"contaId", kTexto}}, [this](const json& a) -> Resultado<json> {
             if (!webviews_.recarregar(texto(a, "contaId"))) return erro("numero nao esta aberto");
             return json(nullptr);
         }},

        {"aba_apelidar", {{"contaId", kTexto}, {"apelido", kTexto}}, [this](const json& a) -> Resultado<json> {
             auto estado = this->estado();
             if (!estado) return erro(kErroSemCasca);
             estado->com_registro([&](abas::RegistroAbas& r) {
                 if (auto it = r.abas.find(texto(a, "contaId")); it != r.abas.end()) it->second.apelido = texto(a, "apelido");
             });
             anunciar_abas();
             return json(nullptr);
         }},

        // "Cor" in the tab's menu: one of the palette's colours.
        {"aba_colorir", {{"contaId", kTexto}, {"cor", kNumero}}, [this](const json& a) -> Resultado<json> {
             const double cor = numero(a, "cor");
             if (!(cor >= 0 && cor < kCores) || cor != std::floor(cor)) return erro("cor invalida");
             if (!estado()) return erro(kErroSemCasca);
             ajustar(texto(a, "contaId"), [c = static_cast<int>(cor)](AjustesDoNumero& n) { n.cor = c; });
             return json(nullptr);
         }},

        // "Silenciar avisos": for an hour ("1h"), eight ("8h"), until turned back on ("sempre"), or
        // back on ("nao"). Its unread count goes on; a number that drops is told all the same.
        {"aba_silenciar", {{"contaId", kTexto}, {"por", kTexto}}, [this](const json& a) -> Resultado<json> {
             const auto& por = texto(a, "por");
             constexpr std::int64_t hora = 60 * 60 * 1000;
             std::optional<std::int64_t> ate;
             if (por == "1h") ate = agora_() + hora;
             else if (por == "8h") ate = agora_() + 8 * hora;
             else if (por == "sempre") ate = kSilencioSemFim;
             else if (por != "nao") return erro("silencio invalido: " + por);
             if (!estado()) return erro(kErroSemCasca);
             ajustar(texto(a, "contaId"), [&](AjustesDoNumero& n) { n.silencio_ate = ate; });
             return json(nullptr);
         }},

        {"aba_reordenar", {{"ordem", TipoDoArgumento::lista_de_textos}}, [this](const json& a) -> Resultado<json> {
             auto ordem = a.at("ordem").get<std::vector<std::string>>();
             auto estado = this->estado();
             if (!estado) return erro(kErroSemCasca);
             const bool valida = estado->com_registro([&](abas::RegistroAbas& r) {
                 if (!r.permutacao_valida(ordem)) return false;
                 r.ordem = std::move(ordem);
                 return true;
             });
             if (!valida) return erro("ordem invalida (nao e uma permutacao das abas abertas)");
             anunciar_abas();
             return json(nullptr);
         }},

        {"casca_definir_area_conversa", {{"x", kNumero}, {"y", kNumero}, {"largura", kNumero}, {"altura", kNumero}},
         [this](const json& a) -> Resultado<json> {
             auto estado = this->estado();
             if (!estado) return erro(kErroSemCasca);
             estado->com_area([&](AreaConversa& area) {
                 area = {numero(a, "x"), numero(a, "y"), numero(a, "largura"), numero(a, "altura")};
             });
             aplicar_layout();
             return json(nullptr);
         }},
    };
    for (const auto& comando : tabela) comandos.registrar(comando.nome, comando.forma, comando.tratar);
}

}  // namespace miru::casca
