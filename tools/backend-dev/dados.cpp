/*
 * Looks up business records by id or e-mail and expands a role into its permissions. The lookups
 * scan the vectors in order and return a pointer to the first match, or null. That pointer leads
 * into the vector itself, so changes through it are kept, but adding or removing records can leave
 * it dangling. Use it under the state's lock and do not hold it past that.
 */
#include "backend-dev/dados.h"

#include <algorithm>
#include <cctype>

namespace miru::simulador {

namespace {

std::string minusculas(std::string texto) {
    // The byte goes through unsigned char because tolower is undefined for negative values, which
    // accented letters can produce.
    std::transform(texto.begin(), texto.end(), texto.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return texto;
}

}  // namespace

Usuario* Dados::usuario_por_email(const std::string& email) {
    // Both sides are lowered, so the stored e-mail may keep its own capitals.
    const auto procurado = minusculas(email);
    for (auto& u : usuarios)
        if (minusculas(u.email) == procurado) return &u;
    return nullptr;
}

Usuario* Dados::usuario_por_id(const std::string& id) {
    for (auto& u : usuarios)
        if (u.id == id) return &u;
    return nullptr;
}

const Empresa* Dados::empresa(const std::string& id) const {
    for (const auto& e : empresas)
        if (e.id == id) return &e;
    return nullptr;
}

NumeroWhatsapp* Dados::numero(const std::string& id) {
    for (auto& n : numeros)
        if (n.id == id) return &n;
    return nullptr;
}

Equipe* Dados::equipe(const std::string& id) {
    for (auto& e : equipes)
        if (e.id == id) return &e;
    return nullptr;
}

std::vector<std::string> permissoes_do_papel(const std::string& papel) {
    // Each role holds the one below it plus its own.
    std::vector<std::string> leitura = {"me:ler", "optout:ler", "metricas:ler"};
    // Written out in full rather than built from leitura, so a permission added there does not
    // reach this role or those above it.
    std::vector<std::string> operador = {"me:ler", "optout:ler", "optout:escrever", "contas:conectar",
                                         "contatos:escrever", "conversas:enviar"};
    // Supervisor starts from a copy of operador, and admin from one of supervisor, so an addition
    // lower down carries upward: 6 permissions, then 11, then 14.
    std::vector<std::string> supervisor = operador;
    supervisor.insert(supervisor.end(), {"optout:remover", "usuarios:ler", "usuarios:criar",
                                         "equipes:ler", "metricas:ler"});
    std::vector<std::string> admin = supervisor;
    admin.insert(admin.end(), {"usuarios:escrever", "equipes:escrever", "equipes:mover"});
    if (papel == "leitura") return leitura;
    if (papel == "operador") return operador;
    if (papel == "supervisor") return supervisor;
    if (papel == "admin" || papel == "dev") return admin;
    // An unknown role gets no permissions at all.
    return {};
}

}  // namespace miru::simulador
