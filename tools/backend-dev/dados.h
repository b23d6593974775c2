#pragma once
// The simulator's business data, kept in memory for the life of the process. The demo seed is
// in semente.cpp; handlers read and change these records under the state's lock.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace miru::simulador {

struct Empresa {
    std::string id;
    std::string nome;
    // Screens the company enables (`menu` of /v1/me); nullopt: all of them.
    std::optional<std::vector<std::string>> menu;
};

struct Equipe {
    std::string id;
    std::string cliente_id;
    std::string nome;
    std::optional<std::string> arquivada_em;
};

struct Usuario {
    std::string id;
    std::string nome;
    std::string email;
    std::string papel;   // "leitura", "operador", "supervisor", "admin" or "dev"
    std::string status;  // "ativo", "bloqueado" or "convidado"
    std::string resumo_da_senha;
    std::vector<std::string> empresas;  // ids of the companies the e-mail belongs to
    std::optional<std::string> equipe_id;
    // Base32 secret of the second factor; nullopt: no second factor.
    std::optional<std::string> segredo_totp;
    std::vector<std::string> codigos_de_recuperacao;  // digests; each works once
    // The saved theme: absent (nullopt), JSON null (follow the system), "claro" or "escuro".
    std::optional<nlohmann::json> tema;
    std::optional<std::string> ultimo_login_em;
};

struct NumeroWhatsapp {
    std::string id;  // the account id (`contaId`) on the channel
    std::string cliente_id;
    std::string rotulo;
    std::optional<std::string> numero_e164;
    std::string status_sessao;  // "ATIVA", "CONECTANDO", "DESCONECTADA"...
    std::optional<std::string> equipe_id;
    std::optional<std::string> responsavel_id;
};

struct Dados {
    std::vector<Empresa> empresas;
    std::vector<Equipe> equipes;
    std::vector<Usuario> usuarios;
    std::vector<NumeroWhatsapp> numeros;

    Usuario* usuario_por_email(const std::string& email);
    Usuario* usuario_por_id(const std::string& id);
    const Empresa* empresa(const std::string& id) const;
    NumeroWhatsapp* numero(const std::string& id);
};

// The permissions of a role, in the page's names.
std::vector<std::string> permissoes_do_papel(const std::string& papel);

// The demo company and its people (passwords in the README).
Dados semente_de_demonstracao();

}  // namespace miru::simulador
