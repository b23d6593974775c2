#pragma once
// An in-process WebSocket server on loopback for the channel's tests, plain or TLS (with a test
// CA made at start). The test drives it step by step from its own thread: every call waits for
// its operation, under a safety deadline that fails the test instead of hanging it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace miru::teste {

enum class Transporte { simples, tls };

struct PedidoDeAbertura {
    std::string metodo;
    std::string alvo;
    std::vector<std::pair<std::string, std::string>> cabecalhos;  // as received, in order
    std::optional<std::string> cabecalho(std::string_view nome) const;  // name case-insensitive
};

class ConexaoWs {
public:
    virtual ~ConexaoWs() = default;
    virtual const PedidoDeAbertura& pedido() const = 0;
    // The next message from the client; nullopt when the connection ended.
    virtual std::optional<std::string> ler() = 0;
    virtual void enviar(std::string_view texto, bool binaria = false) = 0;
    // Sends a ping and keeps a read going, so the pong is seen; esperar_pong() returns its data.
    virtual void ping(std::string_view dados) = 0;
    virtual std::string esperar_pong() = 0;
    // Closing handshake started by the server with this code.
    virtual void fechar(std::uint16_t codigo) = 0;
    // Ends the TCP connection normally, without a closing handshake (nor a TLS close alert).
    virtual void cortar() = 0;
    // Drops the connection with a reset: no closing handshake, unread data discarded.
    virtual void derrubar() = 0;
    // Bytes written as they are (frames built by the test).
    virtual void escrever_cru(std::string bytes) = 0;

    // A close frame written as bytes (no code when nullopt), outside the server's own closing
    // handshake: what the test does next (cut, reset, nothing) decides how the transport ends.
    virtual void enviar_fechamento(std::optional<std::uint16_t> codigo) = 0;
    // The same, then every message the client still sends is read until its close reply: a server
    // that processes what arrived before the closing handshake ended. Returns those messages.
    virtual std::vector<std::string> fechar_lendo(std::optional<std::uint16_t> codigo) = 0;
    // Bytes from the client waiting unread in the server's socket.
    virtual std::size_t disponivel() = 0;
};

class ServidorWs {
public:
    explicit ServidorWs(Transporte transporte = Transporte::simples);
    ~ServidorWs();
    ServidorWs(const ServidorWs&) = delete;
    ServidorWs& operator=(const ServidorWs&) = delete;

    // ws://127.0.0.1:port… or wss://localhost:port… (the certificate names localhost).
    std::string endereco(std::string_view alvo = "/v1/canal-cliente") const;
    std::uint16_t porta() const;
    const std::string& ca_pem() const;  // empty for a plain server

    // Waits for the next client and completes its opening handshake; the connection lives as long
    // as the server. With `subprotocolo` the answer names one the client did not ask for.
    ConexaoWs& aceitar(std::optional<std::string> subprotocolo = std::nullopt);
    // Waits for the next client and answers its opening handshake with HTTP 401.
    PedidoDeAbertura recusar_com_401();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace miru::teste
