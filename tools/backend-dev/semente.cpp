// The demo seed, in one place: what a fresh simulator holds. Every seeded person signs in with
// the same demo password; each one exercises a path of the logins (see the README).
#include "backend-dev/dados.h"
#include "backend-dev/segredos.h"

namespace miru::simulador {

namespace {

constexpr const char* kSenhaDemo = "miru-demo-2025";
// The demo second factor (Base32); GET /dev/totp gives its current code.
constexpr const char* kSegredoTotpDemo = "JBSWY3DPEHPK3PXP";

Usuario pessoa(std::string id, std::string nome, std::string email, std::string papel,
               std::optional<std::string> equipe, std::vector<std::string> empresas = {"cli-aurora"}) {
    Usuario u;
    u.id = std::move(id);
    u.nome = std::move(nome);
    u.email = std::move(email);
    u.papel = std::move(papel);
    u.status = "ativo";
    u.resumo_da_senha = resumir_senha(kSenhaDemo);
    u.empresas = std::move(empresas);
    u.equipe_id = std::move(equipe);
    return u;
}

}  // namespace

Dados semente_de_demonstracao() {
    Dados d;
    d.empresas = {
        {"cli-aurora", "Loja Aurora", std::nullopt},
        {"cli-boreal", "Casa Boreal", std::vector<std::string>{"inicio", "blacklist"}},
    };
    d.equipes = {
        {"eq-norte", "cli-aurora", "Norte", std::nullopt},
        {"eq-sul", "cli-aurora", "Sul", std::nullopt},
    };

    // The seller of the demo: e-mail and password, straight in.
    d.usuarios.push_back(pessoa("usr-vera", "Vera Vendedora", "vera@aurora.demo", "operador", "eq-norte"));
    d.usuarios.push_back(pessoa("usr-sofia", "Sofia Supervisora", "sofia@aurora.demo", "supervisor", "eq-norte"));
    d.usuarios.push_back(pessoa("usr-lia", "Lia Leitura", "lia@aurora.demo", "leitura", "eq-sul"));
    // The administrator has the second factor: the "totp" stage.
    auto ana = pessoa("usr-ana", "Ana Administradora", "ana@aurora.demo", "admin", std::nullopt);
    ana.segredo_totp = kSegredoTotpDemo;
    ana.codigos_de_recuperacao = {resumir_senha("ANA-RECUPERA-1"), resumir_senha("ANA-RECUPERA-2")};
    d.usuarios.push_back(std::move(ana));
    // The technician works for two companies and has the second factor: "empresa", then "totp".
    auto davi = pessoa("usr-davi", "Davi Dev", "davi@aurora.demo", "dev", std::nullopt,
                       {"cli-aurora", "cli-boreal"});
    davi.segredo_totp = kSegredoTotpDemo;
    davi.codigos_de_recuperacao = {resumir_senha("DAVI-RECUPERA-1")};
    d.usuarios.push_back(std::move(davi));
    // Blocked by an administrator: every login answers 423.
    auto bruno = pessoa("usr-bruno", "Bruno Bloqueado", "bruno@aurora.demo", "operador", "eq-sul");
    bruno.status = "bloqueado";
    d.usuarios.push_back(std::move(bruno));

    d.numeros = {
        {"conta-norte-1", "cli-aurora", "Vendas Norte", "+5511987650001", "DESCONECTADA", "eq-norte", "usr-vera"},
        {"conta-norte-2", "cli-aurora", "Norte Atacado", "+5511987650002", "DESCONECTADA", "eq-norte", "usr-sofia"},
        {"conta-sul-1", "cli-aurora", "Vendas Sul", "+5521987650003", "DESCONECTADA", "eq-sul", std::nullopt},
        {"conta-boreal-1", "cli-boreal", "Boreal Loja", std::nullopt, "DESCONECTADA", std::nullopt, std::nullopt},
    };
    return d;
}

}  // namespace miru::simulador
