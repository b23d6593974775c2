#pragma once
// The three handles through which the rest of the host feeds the channel: the outgoing queue,
// the channel state (per account: the last logout reason and the last status message) and the
// event counter behind the ids of `qr` and `status` messages. All three are shared by the
// channel task and every account's page-message handler.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "canal/fila_de_saida.h"
#include "canal/vida_do_canal.h"

namespace miru::canal {

class EstadoDoCanal {
public:
    // `ultimos_status`: the full text of the account's last `status` message (replaces).
    void lembrar_status(const std::string& conta, std::string texto);
    // Copies of every last status, in ascending order of account id (the replay on connection).
    std::vector<std::string> ultimos_status() const;
    // The account's tab was removed: nothing of it is replayed any more.
    void esquecer_status(const std::string& conta);

    // `motivos_de_saida`: the account's last logout reason; kept for the life of the process.
    void lembrar_motivo_de_saida(const std::string& conta, std::string motivo);
    std::optional<std::string> motivo_de_saida(const std::string& conta) const;

private:
    mutable std::mutex trava_;
    std::map<std::string, std::string> motivos_de_saida_;
    std::map<std::string, std::string> ultimos_status_;
};

// One counter for the whole process, shared by both message kinds and every account; starts at
// 1 and is never reset.
class ContadorDeEventos {
public:
    std::uint64_t tirar() { return proximo_.fetch_add(1, std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> proximo_{1};
};

struct AlcasDoCanal {
    std::shared_ptr<FilaDeSaida> fila_de_saida;
    std::shared_ptr<EstadoDoCanal> estado_do_canal;
    std::shared_ptr<ContadorDeEventos> contador_de_eventos;
    // Not one of the page handlers' needs: the connection's moments and the reconnect and stop
    // requests (vida_do_canal.h).
    std::shared_ptr<VidaDoCanal> vida;

    static AlcasDoCanal criar();
};

// Appends a message text to the outgoing queue; never blocks. Dropped without notice once the
// channel has stopped for good.
void enfileirar(const AlcasDoCanal& alcas, std::string texto);
// The same for a text of one account, of that class (the store and the limits look at both).
void enfileirar(const AlcasDoCanal& alcas, std::string texto, std::string conta, ClasseDoTexto classe);

}  // namespace miru::canal
