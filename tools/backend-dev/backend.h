#pragma once
// The simulator as a whole, without the network: its state, its channel side and its route
// table. The server (servidor.h) feeds it parsed requests and channel handshakes; tests may call
// it directly.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "backend-dev/canal.h"
#include "backend-dev/estado.h"
#include "backend-dev/rotas.h"

namespace miru::simulador {

struct ConfiguracaoDoBackend {
    Dados dados = semente_de_demonstracao();
    Relogio relogio = [] { return std::chrono::system_clock::now(); };
    // The simulated WhatsApp Web page served under /whatsapp/.
    std::filesystem::path pasta_whatsapp;
    // Releases served under /atualizacoes/ (latest.json and its packages); empty: "no update".
    std::filesystem::path pasta_de_atualizacoes;
    bool recuperacao_ligada = true;
};

// Where everything is, once the server listens on `porta` (127.0.0.1). The WhatsApp page is
// given under the name localhost: the client takes plain http:// for it only on that name.
struct Enderecos {
    std::string api;       // MIRU_CLIENTE_API_URL
    std::string canal;     // MIRU_CLIENTE_CANAL_URL
    std::string whatsapp;  // MIRU_CLIENTE_URL
    std::string controle;
    std::string download;  // MIRU_CLIENTE_DOWNLOAD_URL: the update manifest ("no update" without releases)
};
Enderecos enderecos_na_porta(std::uint16_t porta);

class Backend {
public:
    explicit Backend(ConfiguracaoDoBackend configuracao);
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // Any HTTP request but the channel's upgrade.
    Resposta atender(Pedido& pedido);

    // The channel's opening handshake. `recusa`: answer it with that HTTP answer, no upgrade
    // (not the channel's path, no bearer token, a foreign Host). Otherwise upgrade; when
    // `fechar_com_1008` is set the token is revoked or unknown, and the server closes the new
    // channel at once with code 1008 and that reason.
    struct Admissao {
        std::optional<Resposta> recusa;
        std::optional<std::string> fechar_com_1008;
        std::string usuario_id;
        std::string chave_do_token;
        std::string rotulo;
    };
    Admissao admitir_no_canal(const Pedido& pedido);
    // Registers an admitted channel with the central (under the state's lock, so a revocation
    // cannot slip between the token check and this). Returns the connection id, or nullopt when
    // the token was revoked in the meantime.
    std::optional<std::uint64_t> abrir_canal(const Admissao& admissao, std::shared_ptr<ConexaoDoCanal> conexao);

    Estado& estado() { return estado_; }
    CentralDoCanal& central() { return central_; }
    const std::filesystem::path& pasta_whatsapp() const { return pasta_whatsapp_; }
    const std::filesystem::path& pasta_de_atualizacoes() const { return pasta_de_atualizacoes_; }
    // Set by the server once it listens.
    void definir_porta(std::uint16_t porta) { porta_ = porta; }
    std::uint16_t porta() const { return porta_; }

private:
    // The answer of a failure asked for through /dev/falhas, when one matches the request.
    std::optional<Resposta> falha_pedida(const Pedido& pedido);

    Estado estado_;
    CentralDoCanal central_;
    TabelaDeRotas rotas_;
    std::filesystem::path pasta_whatsapp_;
    std::filesystem::path pasta_de_atualizacoes_;
    std::atomic<std::uint16_t> porta_{0};
};

inline constexpr const char* kCaminhoDoCanal = "/v1/canal-cliente";

// Only loopback names may be in the Host header: a page on another site that rebinds its name
// to 127.0.0.1 must not reach the control endpoint or the sessions.
bool host_local(const std::string& host);

}  // namespace miru::simulador
