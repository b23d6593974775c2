#pragma once
// The outgoing queue of the channel: message texts waiting to be sent to the backend, and those
// sent on the current connection that the backend has not yet confirmed reading. Many producers
// (page-message handlers on the UI thread), one consumer (the channel task). It outlasts every
// connection: when one ends, its unconfirmed texts go back to the front, in their order. With a
// store (Gravador) every text but a status also outlasts the process.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace miru::canal {

// What a text is, for the store and the limits.
enum class ClasseDoTexto {
    estado,    // `qr`, `status`: state, reported anew by every process; never stored
    resposta,  // the host's own reply to a command: stored, never dropped for a page's excess
    evento,    // a page's event: stored, counts against its page's share of the queue
};

struct TextoNaFila {
    std::uint64_t seq = 0;  // arrival order, also across processes (the store's key)
    std::string texto;
    std::string conta;
    ClasseDoTexto classe = ClasseDoTexto::resposta;
    std::uint64_t ordem = 0;  // set when handed to a connection (see confirmar_ate)
    int recusas = 0;
};

// Where the queue keeps its texts across the process (fila_duravel.h). Called with the queue's
// lock held: an implementation only records the request and writes later, elsewhere.
class Gravador {
public:
    virtual ~Gravador() = default;
    virtual void gravar(const TextoNaFila& texto) = 0;
    virtual void apagar(std::uint64_t seq) = 0;
    // Returns once everything recorded so far is on disk (the process is ending).
    virtual void descarregar() = 0;
};

// How much the queue holds at most. A page's events beyond `por_conta` bytes (queued and
// unconfirmed texts of that account) are refused; beyond `total` bytes the oldest events and
// replies go. Zero: no limit. Each excess is logged at most once a minute (per account; once for
// the total).
struct LimitesDaFila {
    std::size_t por_conta = 0;
    std::size_t total = std::size_t{200} << 20;
};

class FilaDeSaida {
public:
    using Relogio = std::function<std::chrono::steady_clock::time_point()>;

    FilaDeSaida();

    // Any thread; never blocks. After fechar(), or over a limit, the text is dropped and false
    // is returned.
    bool enfileirar(std::string texto) { return enfileirar(std::move(texto), {}, ClasseDoTexto::resposta); }
    bool enfileirar(std::string texto, std::string conta, ClasseDoTexto classe);

    void definir_limites(LimitesDaFila limites);
    void definir_relogio(Relogio relogio);
    // The store, and what it kept from an earlier process (sent first, before anything queued
    // from now on); new texts are numbered from `proximo_seq` on. Before the first text is queued.
    void usar_gravador(std::shared_ptr<Gravador> gravador, std::vector<TextoNaFila> guardados,
                       std::uint64_t proximo_seq);
    // What the store was asked to keep is on disk when this returns (the process is ending).
    void descarregar();

    // --- The consumer's side (the channel task) ---
    // The next text to send, which becomes unconfirmed on the current connection, or nullopt
    // when there is none; in that case the next enfileirar() calls the aviso (once) so the
    // consumer can wake up.
    std::optional<TextoNaFila> enviar_proximo();
    // The texts handed out with `ordem` up to `ordem` are confirmed: gone from the queue and the
    // store; returned in their order.
    std::vector<TextoNaFila> confirmar_ate(std::uint64_t ordem);
    // The handed-out count so far: a ping sent now confirms up to it.
    std::uint64_t ordem_atual() const;
    // The connection ended: its unconfirmed texts go back to the front in their order. When the
    // backend closed it as too big a message (1009), the oldest unconfirmed text counts a refusal;
    // at its second it is dropped with a log line (a text the backend always refuses must not
    // hold the queue for the life of the process). Returns how many went back.
    std::size_t devolver_nao_confirmados(bool recusado_pelo_backend = false);
    std::size_t bytes_nao_confirmados() const;
    std::size_t nao_confirmados() const;
    // Takes the next text as delivered, without confirmation (readers that are not a
    // connection: tests, benchmarks).
    std::optional<std::string> tirar();
    // The wake-up call, run by the producer's thread outside the lock; keep it short.
    void ao_chegar(std::function<void()> aviso);

    // Drops what is queued and refuses every later text; the store keeps what it holds.
    void fechar();
    bool fechada() const;
    // Texts waiting and unconfirmed.
    std::size_t tamanho() const;
    std::size_t bytes() const;

private:
    void remover_da_conta(const TextoNaFila& t);
    void aplicar_total(std::chrono::steady_clock::time_point agora);
    TextoNaFila retirar_da_frente();

    mutable std::mutex trava_;
    std::deque<TextoNaFila> esperando_;
    std::deque<TextoNaFila> nao_confirmados_;
    std::size_t bytes_ = 0;
    std::size_t bytes_nao_confirmados_ = 0;
    std::map<std::string, std::size_t> bytes_por_conta_;
    std::uint64_t proximo_seq_ = 1;
    std::uint64_t ordem_ = 0;
    LimitesDaFila limites_;
    Relogio relogio_;
    std::shared_ptr<Gravador> gravador_;
    std::function<void()> aviso_;
    bool consumidor_esperando_ = false;
    bool fechada_ = false;
    // Excess dropped since the last line: per account, and for the total.
    struct Excesso {
        std::optional<std::chrono::steady_clock::time_point> ultimo_aviso;
        std::size_t descartados = 0;
    };
    std::map<std::string, Excesso> excesso_por_conta_;
    Excesso excesso_total_;
};

}  // namespace miru::canal
