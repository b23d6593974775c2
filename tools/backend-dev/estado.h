#pragma once
// Everything the simulator remembers, behind one lock: the business data and the credentials it
// handed out (access and refresh sessions, channel tokens, login challenges, remembered
// computers, failed-login counts). Handlers take the lock for the whole request: the simulator
// serves a handful of people, and one lock keeps every handler obviously right.
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "backend-dev/dados.h"
#include "backend-dev/http.h"
#include "backend-dev/segredos.h"

namespace miru::simulador {

using Instante = std::chrono::system_clock::time_point;
// The simulator's clock; tests pass one they move by hand.
using Relogio = std::function<Instante()>;

// Records handed out against a random token. Only the token's digest is kept; a record past its
// `expira` is gone.
template <class Registro>
class Cofre {
public:
    std::string emitir(Registro registro) {
        auto token = novo_token();
        registros_[chave_de_token(token)] = std::move(registro);
        return token;
    }
    Registro* achar(const std::string& token, Instante agora) {
        auto it = registros_.find(chave_de_token(token));
        if (it == registros_.end()) return nullptr;
        if (it->second.expira && *it->second.expira <= agora) {
            registros_.erase(it);
            return nullptr;
        }
        return &it->second;
    }
    // By the digest itself (what other records keep to point at a token).
    Registro* pela_chave(const std::string& chave) {
        auto it = registros_.find(chave);
        return it == registros_.end() ? nullptr : &it->second;
    }
    void remover(const std::string& token) { registros_.erase(chave_de_token(token)); }
    template <class Predicado>
    std::size_t remover_se(Predicado predicado) {
        return std::erase_if(registros_, [&](const auto& par) { return predicado(par.second); });
    }
    template <class Funcao>
    void para_cada(Funcao funcao) {
        for (auto& [chave, registro] : registros_) funcao(chave, registro);
    }

private:
    std::map<std::string, Registro> registros_;
};

// A signed-in page: one refresh cookie (long-lived) and the access tokens (short-lived) renewed
// through it share the id of the login they came from, so a logout ends them all.
struct SessaoDeAcesso {
    std::string sessao;
    std::string usuario_id;
    std::string cliente_id;
    std::optional<Instante> expira;
    // A "view as" token: the person (`usuario_id`) seen, read-only, by this one.
    std::optional<std::string> visto_por;
};

struct SessaoDeRenovacao {
    std::string sessao;
    std::string usuario_id;
    std::string cliente_id;
    bool persistente = true;  // "manterConectado": the cookie outlives the browser session
    std::optional<Instante> expira;
};

// A channel token of the host's login: the device it was given to, and whether it was revoked
// (a revoked token stays known, so its channel is refused with 1008).
struct TokenDeCanal {
    std::string usuario_id;
    std::string cliente_id;
    std::string id_local;
    std::string rotulo;
    Instante emitido_em;
    bool revogado = false;
    std::optional<Instante> expira;  // never: channel tokens last until revoked
};

// A login half way: the stage it waits for and what the earlier stages settled.
struct Desafio {
    std::string usuario_id;
    std::string etapa;  // "empresa" or "totp"
    std::optional<std::string> cliente_id;
    bool manter_conectado = true;
    int codigos_errados = 0;
    std::optional<Instante> expira;
};

// "Do not ask for the code on this computer for 30 days".
struct ComputadorLembrado {
    std::string usuario_id;
    std::optional<Instante> expira;
};

// A failure asked for through /dev/falhas: requests of that method and path answer this problem
// instead of doing their work (nothing of the session or the data changes).
struct FalhaPedida {
    std::string metodo;   // "GET", "POST"...; empty: any method
    std::string caminho;  // exact, still percent-encoded, without the query
    unsigned status = 500;
    std::string codigo;
};

struct FalhasDeLogin {
    int seguidas = 0;
    std::optional<Instante> bloqueado_ate;
};

namespace prazos {
inline constexpr std::chrono::minutes kAcesso{15};
inline constexpr std::chrono::minutes kVerComo{30};
inline constexpr std::chrono::hours kRenovacaoPersistente{24 * 30};
inline constexpr std::chrono::hours kRenovacaoDaSessao{12};
inline constexpr std::chrono::minutes kDesafio{5};
inline constexpr std::chrono::hours kComputadorLembrado{24 * 30};
inline constexpr std::chrono::minutes kBloqueioPorTentativas{5};
inline constexpr int kTentativasAteBloquear = 5;
}  // namespace prazos

class Estado {
public:
    explicit Estado(Dados dados, Relogio relogio = [] { return std::chrono::system_clock::now(); })
        : dados(std::move(dados)), relogio_(std::move(relogio)) {}

    std::unique_lock<std::mutex> travar() { return std::unique_lock(trava_); }
    Instante agora() const { return relogio_(); }

    // The access session of a request's bearer token (lock held); nullptr when absent, unknown
    // or expired.
    SessaoDeAcesso* sessao_do_pedido(const Pedido& pedido);

    Dados dados;
    Cofre<SessaoDeAcesso> acessos;
    Cofre<SessaoDeRenovacao> renovacoes;
    Cofre<TokenDeCanal> tokens_de_canal;
    Cofre<Desafio> desafios;
    Cofre<ComputadorLembrado> computadores_lembrados;
    std::map<std::string, FalhasDeLogin> falhas_por_email;  // keyed by the lower-case e-mail
    bool recuperacao_ligada = true;
    std::vector<FalhaPedida> falhas_pedidas;

private:
    std::mutex trava_;
    Relogio relogio_;
};

}  // namespace miru::simulador
