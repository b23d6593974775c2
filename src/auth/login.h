#pragma once
// The login of the seller: the login window's messages, the request to /v1/auth/login, the
// meaning of the backend's answers, and the replies to the page.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "auth/https.h"
#include "comum/runtime.h"
#include "plataforma/plataforma.h"

namespace miru::auth {

inline constexpr const char* kEndpointDoLogin = "/v1/auth/login";

// What the login page posted ("miru:login"), with the defaults of a missing field.
struct DadosDoLogin {
    std::string email;
    std::string senha;
    bool manter = true;
};

// Only a message whose `tipo` is exactly "miru:login" is a login; anything else gives nullopt.
std::optional<DadosDoLogin> ler_mensagem_de_login(const std::string& texto);

// Compact JSON, keys in byte order: dispositivoCanal{idLocal, rotulo}, email, manterConectado,
// senha.
std::string corpo_do_login(const DadosDoLogin& dados, const std::string& id_local,
                           const std::string& rotulo);

struct ResultadoLogin {
    enum class Tipo { tokenCanal, desafio, mensagem };
    Tipo tipo;
    std::string texto;
    bool operator==(const ResultadoLogin&) const = default;
};

// The outcome of one answer (or of its failure, which is logged here).
ResultadoLogin interpretar_resposta(const Resultado<RespostaBackend>& resposta);

// The script that tells the page: window.miruLoginResposta({ok:true}) and the two failures, with
// the text as a JSON string literal.
std::string script_de_resposta(const ResultadoLogin& resultado);

// Handles the login window's messages and applies the outcomes. Lives on the UI thread; each
// login runs as its own task on the async runtime. The platform must outlive the runtime.
class Login {
public:
    struct Ligacoes {
        plataforma::Plataforma& plataforma;
        RuntimeAssincrono& runtime;
        std::optional<std::filesystem::path> pasta_de_dados;
        std::function<void(const std::string&)> responder;                // executar_no_login
        std::function<Resultado<void>(const std::string&)> abrir_casca;  // after a token
        // A login of that e-mail gave that token, told before abrir_casca (the channel's store
        // keeps texts per person). May be empty.
        std::function<void(const std::string& token, const std::string& email)> ao_entrar = {};
    };

    explicit Login(Ligacoes ligacoes);

    // A page message of the login window (UI thread). Starts one login task and returns.
    void tratar_mensagem(const std::string& mensagem, const std::string& base);

    // Bounds each login request (a test shortens it).
    void definir_limite(std::chrono::steady_clock::duration limite) { estado_->limite = limite; }

private:
    struct Estado {
        Ligacoes ligacoes;
        std::chrono::steady_clock::duration limite = kLimiteDaRequisicao;
        bool casca_aberta = false;
        void aplicar(const ResultadoLogin& resultado, const std::string& email);
    };
    static asio::awaitable<void> tarefa_de_login(std::weak_ptr<Estado> estado, std::string base,
                                                 std::string corpo, std::string email,
                                                 std::chrono::steady_clock::duration limite);
    std::shared_ptr<Estado> estado_;
};

}  // namespace miru::auth
