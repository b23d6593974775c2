#pragma once
// The backend's side of the client channel, free of the WebSocket library: the open connections,
// every message they sent (logged one line each and kept for the control endpoint and tests),
// and the commands sent to accounts with the replies that came back for them.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "backend-dev/estado.h"
#include "backend-dev/http.h"
#include "comum/resultado.h"

namespace miru::simulador {

// One open channel, as the server's WebSocket session offers it. Both calls return at once;
// the session sends in order, and a close goes out after the texts queued before it.
class ConexaoDoCanal {
public:
    virtual ~ConexaoDoCanal() = default;
    virtual void enviar(std::string texto) = 0;
    virtual void fechar(std::uint16_t codigo, std::string motivo) = 0;
};

struct MensagemRecebida {
    std::uint64_t seq = 0;
    std::uint64_t conexao = 0;
    std::string usuario_id;
    std::string recebida_em;
    std::string texto;
    json valor;  // the parsed text; null when it is not JSON
};

struct ComandoEnviado {
    std::string comando_id;
    std::string conta_id;
    std::string metodo;
    std::optional<json> carga;  // absent: the message has no `carga`
    std::vector<std::uint64_t> conexoes;
    std::string enviado_em;
    std::optional<json> resultado;  // the `resultado` of the reply, once it came
    std::optional<std::string> respondido_em;
};

struct InfoDaConexao {
    std::uint64_t id = 0;
    std::string usuario_id;
    std::string rotulo;  // the device name given at the login
    std::string conectada_em;
    std::vector<std::string> contas;  // accounts it spoke about or was sent commands for
};

struct FiltroDeMensagens {
    std::uint64_t desde = 0;  // only messages with a larger `seq`
    std::optional<std::string> tipo;
    std::optional<std::string> conta_id;
    std::optional<std::uint64_t> conexao;
};

class CentralDoCanal {
public:
    // At most this many messages and commands are kept (the oldest go first); sequence numbers
    // keep growing, so a reader that asks `desde` never sees one twice.
    static constexpr std::size_t kGuardados = 10000;

    explicit CentralDoCanal(Relogio relogio);

    std::uint64_t conectar(std::shared_ptr<ConexaoDoCanal> conexao, std::string usuario_id,
                           std::string chave_do_token, std::string rotulo);
    void desconectar(std::uint64_t conexao);
    // A text from the client: logged, kept, and matched to its command when it is a `resposta`.
    void receber(std::uint64_t conexao, const std::string& texto);

    struct PedidoDeComando {
        std::optional<std::string> comando_id;  // none: a new UUID
        std::string conta_id;
        std::string metodo;
        std::optional<json> carga;
        std::optional<std::uint64_t> conexao;  // none: the account's connection, else all
    };
    // Sends a `comando`: to the chosen connection; else to the one that last spoke about the
    // account (or was last sent a command for it) while still open; else to every open one.
    // Errors: "sem conexao" (none open, or the chosen one is not open).
    Resultado<ComandoEnviado> enviar_comando(PedidoDeComando pedido);

    // Closes with 1008 every open connection that came in with this token; how many.
    std::size_t rejeitar_token(const std::string& chave_do_token, const std::string& motivo);

    std::vector<MensagemRecebida> mensagens(const FiltroDeMensagens& filtro) const;
    // Texts received again (the client resends what it had no confirmation for): known by their
    // `tipo` and id (`comandoId` of a `resposta`, else `id`), kept once, counted here. Statuses
    // and QR codes are state the client replays on every connection: never counted.
    std::uint64_t duplicados() const;
    std::optional<ComandoEnviado> comando(const std::string& comando_id) const;
    std::vector<InfoDaConexao> conexoes() const;

private:
    struct Aberta {
        // The server's session owns itself while its connection lives; the central only points
        // at it.
        std::weak_ptr<ConexaoDoCanal> conexao;
        InfoDaConexao info;
        std::string chave_do_token;
    };
    void lembrar_conta(std::uint64_t conexao, const std::string& conta_id);

    Relogio relogio_;
    mutable std::mutex trava_;
    std::uint64_t proxima_conexao_ = 1;
    std::uint64_t proxima_mensagem_ = 1;
    std::map<std::uint64_t, Aberta> abertas_;
    std::map<std::string, std::uint64_t> dono_da_conta_;
    std::deque<MensagemRecebida> recebidas_;
    std::unordered_set<std::string> ids_vistos_;
    std::deque<std::string> ordem_dos_ids_;
    std::uint64_t duplicados_ = 0;
    std::map<std::string, ComandoEnviado> comandos_;
    std::deque<std::string> ordem_dos_comandos_;
};

json para_json(const MensagemRecebida& mensagem);
json para_json(const ComandoEnviado& comando);
json para_json(const InfoDaConexao& conexao);

}  // namespace miru::simulador
