#pragma once
// The tab registry: which accounts are open, in what order, what each is called, its connection
// state and which one is active. Guarded by EstadoCasca's registry lock; this type itself is
// plain data.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace miru::abas {

// `parou`: the page's process ended too often in a short time and is no longer loaded again by
// itself (the seller reloads it).
enum class EstadoAba : std::uint8_t { conectando = 0, pedindo_qr = 1, no_ar = 2, caiu = 3, parou = 4 };

std::string_view nome_do_estado(EstadoAba estado);

// The state a page event moves its tab into, if any: qr → pedindo_qr, autenticada → conectando,
// pronta → no_ar, logout → caiu. A `qr` moves it only with a non-empty code in `dados` (nullptr
// when the page sent none): the page library can report an empty one late, after the account
// is already on the air.
std::optional<EstadoAba> estado_do_evento(std::string_view tipo, const nlohmann::json* dados);

struct Aba {
    std::string conta_id;
    std::string apelido;
    std::filesystem::path pasta_de_perfil;
    EstadoAba estado = EstadoAba::conectando;
    // What the seller sees at a glance: unread messages from the page's title, the number's own
    // digits once the page reported them, and why it dropped while it is "caiu" ("LOGOUT_REMOTO"
    // or "BANIDO", the channel's words; empty otherwise).
    int nao_lidas = 0;
    std::string numero = {};
    std::string motivo_de_saida = {};
    // Why the page stopped while it is "parou" ("falha", "memoria" or "sem_resposta").
    std::string motivo_da_parada = {};
    // "Numero N" of a tab without a name: the smallest number no open tab held when it opened,
    // kept while it stays open, so the tab bar, the tray and the notices all say the same.
    std::size_t numero_de_abertura = 0;
    // The seller's own settings of the number (casca/ajustes_dos_numeros.h): its colour in the
    // palette, its page's text size in percent, and until when its notices are quiet
    // (milliseconds since the epoch; the largest value: until turned back on).
    int cor = 0;
    int zoom = 100;
    std::optional<std::int64_t> silencio_ate = {};
};

struct RegistroAbas {
    std::vector<std::string> ordem;
    std::optional<std::string> ativa;
    std::map<std::string, Aba> abas;

    // The tab list the page reads: one record per id of `ordem` that has a tab, in order. Besides
    // contaId, apelido, estado and ativa each record has naoLidas, and numero ("+" and digits)
    // and motivoSaida when known, and motivoParada while it is "parou"; cor and zoom, and
    // silencio ({"ate": milliseconds since the epoch, or null until turned back on}) while quiet.
    nlohmann::json lista() const;
    // Removes the tab; when it was the active one, the first tab left becomes active.
    void remover(const std::string& conta_id);
    // True when `nova` is a permutation of `ordem` (same length, same set of ids).
    bool permutacao_valida(const std::vector<std::string>& nova) const;
};

}  // namespace miru::abas
