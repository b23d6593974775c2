#pragma once
// A small HTTP and WebSocket client for the simulator's tests (Beast, behind this header). Every
// call waits under a safety deadline that fails the test instead of hanging it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace miru::teste {

using json = nlohmann::json;
using Cabecalhos = std::vector<std::pair<std::string, std::string>>;

struct RespostaHttp {
    unsigned status = 0;
    Cabecalhos cabecalhos;
    std::string corpo;

    std::optional<std::string> cabecalho(const std::string& nome) const;  // case-insensitive
    std::vector<std::string> todos(const std::string& nome) const;
    json json_do_corpo() const;  // discarded when not JSON
};

// One keep-alive connection per request is enough here: each call opens its own. A cookie jar
// keeps what Set-Cookie gives (Max-Age=0 removes) and sends it back on every request.
class ClienteHttp {
public:
    explicit ClienteHttp(std::uint16_t porta) : porta_(porta) {}

    RespostaHttp pedir(const std::string& metodo, const std::string& alvo, const std::optional<json>& corpo = std::nullopt,
                       const Cabecalhos& extras = {});
    RespostaHttp get(const std::string& alvo, const Cabecalhos& extras = {}) { return pedir("GET", alvo, std::nullopt, extras); }
    RespostaHttp post(const std::string& alvo, const json& corpo, const Cabecalhos& extras = {}) {
        return pedir("POST", alvo, corpo, extras);
    }

    std::map<std::string, std::string>& cookies() { return cookies_; }

private:
    std::uint16_t porta_;
    std::map<std::string, std::string> cookies_;
};

// Bytes as they are, then everything the server sends until it closes.
std::string trocar_bytes(std::uint16_t porta, const std::string& pedido);

class ClienteWs {
public:
    // Opens a channel with this Authorization value (none: no header). `recusa` holds the HTTP
    // status when the server answered without upgrading.
    ClienteWs(std::uint16_t porta, const std::optional<std::string>& autorizacao, const std::string& alvo = "/v1/canal-cliente",
              const std::string& host = "127.0.0.1");
    ~ClienteWs();
    bool aberto() const;
    std::optional<unsigned> recusa() const;

    // The next text the server sends; nullopt when the channel closed (see fechamento()).
    std::optional<std::string> ler();
    void enviar(const std::string& texto);
    // The close code the server sent, once the channel closed.
    std::optional<std::uint16_t> fechamento() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace miru::teste
