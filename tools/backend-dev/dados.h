#pragma once
// The simulator's business data, kept in memory for the life of the process. The demo seed is
// in semente.cpp; handlers read and change these records under the state's lock.
#include <chrono>
#include <map>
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
    // Seed only: the last access this many seconds before the simulator started (see ancorar_no_tempo).
    std::optional<long long> ultimo_login_ha;
    int contatos_na_carteira = 0;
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

// A number that must not receive messages (the blacklist). Newest first in `Dados::optout`.
struct EntradaOptout {
    std::string id;
    std::string cliente_id;
    std::string numero_e164;
    std::string motivo;  // "palavra_chave", "manual", "importacao" or "titular"
    std::optional<std::string> detalhe;
    std::string registrado_em;
    long long segundos_atras = 0;  // seed only, turned into registrado_em at start
};

// One closed day of one number. The day is counted back from the day of each request, so the
// seed always shows the last 30 closed days.
struct DiaDeMetricas {
    std::string conta_id;
    int dias_atras = 1;
    int enviadas = 0;
    int respostas = 0;
    int recebidas = 0;
    int contatos_novos = 0;
    int falhas = 0;
    int optouts = 0;
};

// A conversation whose customer waits for an answer, on one of the company's numbers.
struct EsperaDeResposta {
    std::string conta_id;
    std::string conversa_id;
    std::optional<std::string> nome;
    std::optional<std::string> numero_e164;
    bool com_foto = false;
    std::string desde;
    long long segundos_atras = 0;  // seed only, turned into desde at start
};

// What the operators want everybody in a company to know now.
struct AvisoDeOperacao {
    std::string cliente_id;
    std::string chave;
    std::string titulo;
    std::string texto;
    std::optional<std::string> acao_para;
    std::optional<std::string> acao_texto;
};

struct Dados {
    std::vector<Empresa> empresas;
    std::vector<Equipe> equipes;
    std::vector<Usuario> usuarios;
    std::vector<NumeroWhatsapp> numeros;
    std::vector<EntradaOptout> optout;
    std::vector<DiaDeMetricas> metricas;
    std::vector<EsperaDeResposta> esperando;
    std::vector<AvisoDeOperacao> avisos;
    // The seller's score of the last closed day (`minhaNota` of /v1/inicio), by person; its days
    // are given as "dias atras" and dated on each request.
    std::map<std::string, nlohmann::json> notas;
    // Numbers whose reading is off right now.
    std::vector<std::string> sem_leitura;

    Usuario* usuario_por_email(const std::string& email);
    Usuario* usuario_por_id(const std::string& id);
    const Empresa* empresa(const std::string& id) const;
    NumeroWhatsapp* numero(const std::string& id);
    Equipe* equipe(const std::string& id);
};

// The permissions of a role, in the page's names.
std::vector<std::string> permissoes_do_papel(const std::string& papel);

// The demo companies and their people (passwords in the README).
Dados semente_de_demonstracao();

// Turns the seed's relative times ("so many seconds before the start") into instants, once, when
// the simulator starts at `partida`.
void ancorar_no_tempo(Dados& dados, std::chrono::system_clock::time_point partida);

}  // namespace miru::simulador
