/*
 * Keeps the open client channels, the messages they sent and the commands sent to them. An
 * incoming text is logged, parsed, checked against ids already seen, used to learn which
 * connection speaks for an account, matched to its command and stored. `enviar_comando` then uses
 * that ownership to pick its target. One mutex guards all of this state, and the histories are
 * bounded, dropping the oldest entries first.
 */
#include "backend-dev/canal.h"

#include <algorithm>

#include "backend-dev/segredos.h"
#include "canal/instante.h"
#include "comum/log.h"

namespace miru::simulador {

namespace {

// One log line per message, whatever the client put in it.
std::string em_uma_linha(const std::string& texto) {
    std::string saida;
    saida.reserve(texto.size());
    for (char c : texto) {
        if (c == '\n') saida += "\\n";
        else if (c == '\r') saida += "\\r";
        else saida.push_back(c);
    }
    return saida;
}

}  // namespace

CentralDoCanal::CentralDoCanal(Relogio relogio) : relogio_(std::move(relogio)) {}

// Ids start at 1 and are not reused, so a late `desconectar` cannot hit a newer connection. Only a
// weak pointer is stored: the caller's session must keep itself alive.
std::uint64_t CentralDoCanal::conectar(std::shared_ptr<ConexaoDoCanal> conexao, std::string usuario_id,
                                       std::string chave_do_token, std::string rotulo) {
    std::lock_guard guarda(trava_);
    const auto id = proxima_conexao_++;
    Aberta aberta{std::move(conexao), {}, std::move(chave_do_token)};
    aberta.info.id = id;
    aberta.info.usuario_id = usuario_id;
    aberta.info.rotulo = std::move(rotulo);
    aberta.info.conectada_em = canal::formatar_instante(relogio_());
    abertas_.emplace(id, std::move(aberta));
    registrar("[backend-dev][canal] c" + std::to_string(id) + " conectado (" + usuario_id + ")");
    return id;
}

void CentralDoCanal::desconectar(std::uint64_t conexao) {
    std::lock_guard guarda(trava_);
    if (abertas_.erase(conexao) == 0) return;
    // Forgets only the accounts this connection still owns; those taken over by another connection
    // keep their owner. Without an owner, the next command goes to every open connection.
    std::erase_if(dono_da_conta_, [&](const auto& par) { return par.second == conexao; });
    registrar("[backend-dev][canal] c" + std::to_string(conexao) + " desconectado");
}

// The caller must already hold `trava_`; locking again here would deadlock. The latest connection
// to mention an account becomes its owner.
void CentralDoCanal::lembrar_conta(std::uint64_t conexao, const std::string& conta_id) {
    dono_da_conta_[conta_id] = conexao;
    auto it = abertas_.find(conexao);
    if (it == abertas_.end()) return;
    auto& contas = it->second.info.contas;
    if (std::find(contas.begin(), contas.end(), conta_id) == contas.end()) contas.push_back(conta_id);
}

namespace {

// How many ids are remembered to tell a resent text from a new one (the client resends only
// what its last connection left unconfirmed: a window of a few hundred texts).
constexpr std::size_t kIdsLembrados = 200000;

// Builds the key that identifies a resent text: tipo "mensagem", contaId "a" and id "7" give
// "a/mensagem:7". nullopt means the text is not checked for duplicates.
std::optional<std::string> chave_de_duplicado(const json& valor) {
    if (!valor.is_object()) return std::nullopt;
    auto tipo = valor.find("tipo");
    if (tipo == valor.end() || !tipo->is_string()) return std::nullopt;
    const std::string& nome = tipo->get_ref<const std::string&>();
    if (nome == "status" || nome == "qr") return std::nullopt;
    // An event's id is its page's own: two numbers may well both have a message "…_0001".
    std::string conta;
    if (auto c = valor.find("contaId"); c != valor.end() && c->is_string()) conta = c->get<std::string>();
    // Order matters: the first of these members that holds a string names the text, so a reply
    // carrying both `comandoId` and `id` is known by its `comandoId`.
    for (const char* membro : {"comandoId", "id", "mensagemId", "chamadaId"}) {
        auto id = valor.find(membro);
        if (id != valor.end() && id->is_string()) return conta + "/" + nome + ":" + id->get<std::string>();
    }
    return std::nullopt;
}

}  // namespace

void CentralDoCanal::receber(std::uint64_t conexao, const std::string& texto) {
    registrar("[backend-dev][canal] c" + std::to_string(conexao) + " <- " + em_uma_linha(texto));
    std::lock_guard guarda(trava_);
    MensagemRecebida mensagem;
    // The number is taken before the duplicate check, so a dropped text leaves a gap: if the
    // second of three is a repeat, 1 and 3 are stored.
    mensagem.seq = proxima_mensagem_++;
    mensagem.conexao = conexao;
    if (auto it = abertas_.find(conexao); it != abertas_.end()) mensagem.usuario_id = it->second.info.usuario_id;
    mensagem.recebida_em = canal::formatar_instante(relogio_());
    mensagem.texto = texto;
    // With exceptions turned off, bad JSON yields a discarded value, which becomes null below; the
    // raw text is still kept.
    mensagem.valor = json::parse(texto, nullptr, false);
    if (mensagem.valor.is_discarded()) mensagem.valor = nullptr;

    // The key is prefixed with the user, not the connection, because a resend arrives on a new
    // connection and would otherwise look new.
    if (auto chave = chave_de_duplicado(mensagem.valor)) {
        *chave = mensagem.usuario_id + "/" + *chave;
        // A repeat stops here: it is not stored and touches neither account ownership nor the
        // command's result.
        if (!ids_vistos_.insert(*chave).second) {
            ++duplicados_;
            registrar("[backend-dev][canal] c" + std::to_string(conexao) + " duplicado descartado (" + *chave +
                      "); duplicados ate agora: " + std::to_string(duplicados_));
            return;
        }
        ordem_dos_ids_.push_back(*chave);
        // The set has no order, so the deque tells which id is oldest. Both must shrink together,
        // or an id would stay remembered for good.
        while (ordem_dos_ids_.size() > kIdsLembrados) {
            ids_vistos_.erase(ordem_dos_ids_.front());
            ordem_dos_ids_.pop_front();
        }
    }
    if (mensagem.valor.is_object()) {
        const auto& valor = mensagem.valor;
        if (auto conta = valor.find("contaId"); conta != valor.end() && conta->is_string())
            lembrar_conta(conexao, conta->get<std::string>());
        auto tipo = valor.find("tipo");
        auto id = valor.find("comandoId");
        if (tipo != valor.end() && *tipo == "resposta" && id != valor.end() && id->is_string()) {
            // A reply to an unknown or already evicted command changes no command but is still
            // stored as a message.
            if (auto cmd = comandos_.find(id->get<std::string>()); cmd != comandos_.end()) {
                auto resultado = valor.find("resultado");
                // A reply without `resultado` is saved as JSON null, so the command still counts
                // as answered. If a command went to several users, the last reply wins.
                cmd->second.resultado = resultado == valor.end() ? json(nullptr) : *resultado;
                cmd->second.respondido_em = mensagem.recebida_em;
            }
        }
    }
    // Comes last because the move empties `mensagem`, which `valor` above refers to.
    recebidas_.push_back(std::move(mensagem));
    while (recebidas_.size() > kGuardados) recebidas_.pop_front();
}

std::uint64_t CentralDoCanal::duplicados() const {
    std::lock_guard guarda(trava_);
    return duplicados_;
}

Resultado<ComandoEnviado> CentralDoCanal::enviar_comando(PedidoDeComando pedido) {
    std::lock_guard guarda(trava_);
    std::vector<std::uint64_t> destinos;
    if (pedido.conexao) {
        // A connection chosen by the caller has no fallback: if it is closed, the command fails
        // even when others are open.
        if (!abertas_.contains(*pedido.conexao)) return erro("sem conexao");
        destinos.push_back(*pedido.conexao);
    } else if (auto dono = dono_da_conta_.find(pedido.conta_id);
               dono != dono_da_conta_.end() && abertas_.contains(dono->second)) {
        destinos.push_back(dono->second);
    } else {
        for (const auto& [id, _] : abertas_) destinos.push_back(id);
    }
    // Checked before anything is recorded, so a failed send leaves no command behind.
    if (destinos.empty()) return erro("sem conexao");

    ComandoEnviado comando;
    comando.comando_id = pedido.comando_id.value_or(novo_uuid());
    comando.conta_id = pedido.conta_id;
    comando.metodo = pedido.metodo;
    comando.carga = pedido.carga;
    comando.conexoes = destinos;
    comando.enviado_em = canal::formatar_instante(relogio_());

    json mensagem = {{"comandoId", comando.comando_id}, {"contaId", comando.conta_id},
                     {"metodo", comando.metodo}, {"tipo", "comando"}};
    if (comando.carga) mensagem["carga"] = *comando.carga;
    // Invalid UTF-8 is replaced instead of making `dump` throw.
    const auto texto = mensagem.dump(-1, ' ', false, json::error_handler_t::replace);
    for (auto destino : destinos) {
        // The session may have ended before `desconectar` was called, so the pointer can be empty;
        // `conexoes` therefore lists chosen targets, not confirmed deliveries. `trava_` is held
        // here, so `enviar` must not call back into this class.
        if (auto conexao = abertas_.at(destino).conexao.lock()) conexao->enviar(texto);
        registrar("[backend-dev][canal] c" + std::to_string(destino) + " -> comando " + comando.metodo +
                  " para " + comando.conta_id + " (" + comando.comando_id + ")");
    }
    // A command sent to several connections says nothing about who owns the account, so only a
    // single target is remembered.
    if (destinos.size() == 1) lembrar_conta(destinos.front(), comando.conta_id);

    // A reused id replaces the old record, result included, but keeps its place in the queue.
    // Queuing it twice would let the older entry evict the newer record.
    if (!comandos_.contains(comando.comando_id)) ordem_dos_comandos_.push_back(comando.comando_id);
    comandos_[comando.comando_id] = comando;
    while (ordem_dos_comandos_.size() > kGuardados) {
        comandos_.erase(ordem_dos_comandos_.front());
        ordem_dos_comandos_.pop_front();
    }
    return comando;
}

// Only asks the sessions to close. Entries stay in `abertas_` until `desconectar`, so a second
// call before that counts them again.
std::size_t CentralDoCanal::rejeitar_token(const std::string& chave_do_token, const std::string& motivo) {
    std::lock_guard guarda(trava_);
    std::size_t fechadas = 0;
    for (auto& [id, aberta] : abertas_) {
        if (aberta.chave_do_token != chave_do_token) continue;
        if (auto conexao = aberta.conexao.lock()) conexao->fechar(1008, motivo);
        registrar("[backend-dev][canal] c" + std::to_string(id) + " fechado com 1008: " + motivo);
        ++fechadas;
    }
    return fechadas;
}

// The filters set must all match. With `desde` 5 the first candidate is 6; the default 0 lets
// everything through, as numbering starts at 1.
std::vector<MensagemRecebida> CentralDoCanal::mensagens(const FiltroDeMensagens& filtro) const {
    std::lock_guard guarda(trava_);
    std::vector<MensagemRecebida> saida;
    for (const auto& m : recebidas_) {
        if (m.seq <= filtro.desde) continue;
        if (filtro.conexao && m.conexao != *filtro.conexao) continue;
        auto campo = [&](const char* nome) -> std::optional<std::string> {
            if (!m.valor.is_object()) return std::nullopt;
            auto it = m.valor.find(nome);
            if (it == m.valor.end() || !it->is_string()) return std::nullopt;
            return it->get<std::string>();
        };
        // `campo` gives nullopt for a missing or non-string member, which never equals a set
        // filter, so texts that are not JSON objects drop out here.
        if (filtro.tipo && campo("tipo") != filtro.tipo) continue;
        if (filtro.conta_id && campo("contaId") != filtro.conta_id) continue;
        saida.push_back(m);
    }
    return saida;
}

// Returns a copy, which stays valid after the lock is released and the record evicted; a later
// reply shows only in a new call.
std::optional<ComandoEnviado> CentralDoCanal::comando(const std::string& comando_id) const {
    std::lock_guard guarda(trava_);
    auto it = comandos_.find(comando_id);
    if (it == comandos_.end()) return std::nullopt;
    return it->second;
}

std::vector<InfoDaConexao> CentralDoCanal::conexoes() const {
    std::lock_guard guarda(trava_);
    std::vector<InfoDaConexao> saida;
    for (const auto& [_, aberta] : abertas_) saida.push_back(aberta.info);
    return saida;
}

json para_json(const MensagemRecebida& m) {
    return {{"seq", m.seq}, {"conexao", m.conexao}, {"usuarioId", m.usuario_id},
            {"recebidaEm", m.recebida_em}, {"texto", m.texto}, {"mensagem", m.valor}};
}

json para_json(const ComandoEnviado& c) {
    json saida = {{"comandoId", c.comando_id}, {"contaId", c.conta_id}, {"metodo", c.metodo},
                  {"conexoes", c.conexoes}, {"enviadoEm", c.enviado_em}, {"respondido", c.resultado.has_value()}};
    if (c.carga) saida["carga"] = *c.carga;
    if (c.resultado) {
        saida["resultado"] = *c.resultado;
        // Relies on `receber` setting `respondido_em` together with `resultado`; setting only the
        // latter would dereference an empty optional.
        saida["respondidoEm"] = *c.respondido_em;
    }
    return saida;
}

json para_json(const InfoDaConexao& c) {
    return {{"id", c.id}, {"usuarioId", c.usuario_id}, {"rotulo", c.rotulo},
            {"conectadaEm", c.conectada_em}, {"contas", c.contas}};
}

}  // namespace miru::simulador
