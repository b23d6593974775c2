// The outgoing queue on its own: unconfirmed texts back to the front in order, and the limits
// (a page's share, the total) that drop only what they should, said once a minute.
#include "canal/fila_de_saida.h"

#include <gtest/gtest.h>

#include "apoio/captura_de_log.h"

namespace miru::canal {
namespace {

// Empties the queue through tirar(), front to back, so the result is the exact order in which
// texts would leave. The queue is left empty, which the share test relies on to free the account's
// bytes.
std::vector<std::string> esvaziar(FilaDeSaida& fila) {
    std::vector<std::string> textos;
    while (auto t = fila.tirar()) textos.push_back(*t);
    return textos;
}

TEST(FilaDeSaida, NaoConfirmadosVoltamParaAFrenteEmOrdem) {
    FilaDeSaida fila;
    for (const char* t : {"a", "b", "c", "d"}) fila.enfileirar(t);
    auto a = fila.enviar_proximo();
    auto b = fila.enviar_proximo();
    auto c = fila.enviar_proximo();
    ASSERT_TRUE(a && b && c);
    // Confirmation is by order number and covers everything sent up to it. Passing a's order
    // settles a alone and leaves b and c in flight, one byte each, hence the 2 below.
    EXPECT_EQ(fila.confirmar_ate(a->ordem).size(), 1u);
    EXPECT_EQ(fila.bytes_nao_confirmados(), 2u);
    fila.enfileirar("e");
    // Only b and c count as returned: d was never sent and e arrived later, so both stay queued
    // behind them.
    EXPECT_EQ(fila.devolver_nao_confirmados(), 2u);
    EXPECT_EQ(fila.bytes_nao_confirmados(), 0u);
    EXPECT_EQ(esvaziar(fila), (std::vector<std::string>{"b", "c", "d", "e"}));
    EXPECT_TRUE(fila.confirmar_ate(1000).empty()) << "a late pong of a dead connection confirms nothing";
}

TEST(FilaDeSaida, ParteDeCadaContaESoEventos) {
    teste::CapturaDeLog log;
    FilaDeSaida fila;
    auto agora = std::chrono::steady_clock::time_point{};
    // The queue reads the time through this reference, so advancing agora below moves its clock
    // without sleeping.
    fila.definir_relogio([&] { return agora; });
    // The first limit is the share per account, the second the total; 0 turns a limit off.
    fila.definir_limites({100, 0});
    const std::string evento(40, 'e');
    EXPECT_TRUE(fila.enfileirar(evento, "a", ClasseDoTexto::evento));
    EXPECT_TRUE(fila.enfileirar(evento, "a", ClasseDoTexto::evento));
    // Two events hold 80 bytes; a third would make 120, over the 100 allowed.
    EXPECT_FALSE(fila.enfileirar(evento, "a", ClasseDoTexto::evento)) << "over a's share";
    EXPECT_FALSE(fila.enfileirar(evento, "a", ClasseDoTexto::evento));
    // Another page's events, the host's reply and a status of the same account still go in.
    EXPECT_TRUE(fila.enfileirar(evento, "b", ClasseDoTexto::evento));
    EXPECT_TRUE(fila.enfileirar(evento, "a", ClasseDoTexto::resposta));
    EXPECT_TRUE(fila.enfileirar(evento, "a", ClasseDoTexto::estado));
    EXPECT_EQ(log.comecando_com("[miru][canal] a conta a passou de 100 bytes").size(), 1u);
    agora += std::chrono::seconds(61);
    // The first refusal was logged at once with a count of 1 and the second stayed silent. Past
    // the minute, this third one logs 2: the silent one plus itself.
    EXPECT_FALSE(fila.enfileirar(evento, "a", ClasseDoTexto::evento));
    EXPECT_EQ(log.comecando_com("[miru][canal] a conta "),
              (std::vector<std::string>{"[miru][canal] a conta a passou de 100 bytes na fila de saida: 1 eventos descartados",
                                        "[miru][canal] a conta a passou de 100 bytes na fila de saida: 2 eventos descartados"}));
    // What was sent and confirmed frees the share.
    esvaziar(fila);
    EXPECT_TRUE(fila.enfileirar(evento, "a", ClasseDoTexto::evento));
}

TEST(FilaDeSaida, TotalDescartaOsMaisAntigosMenosOEstado) {
    teste::CapturaDeLog log;
    FilaDeSaida fila;
    fila.definir_limites({0, 100});
    fila.enfileirar(std::string(30, 's'), "a", ClasseDoTexto::estado);
    // The status and events 1 and 2 take 90 bytes. Event 3 makes 120, so 1 goes; event 4 makes 120
    // again, so 2 goes. The status is older than both but is passed over.
    for (char c : {'1', '2', '3', '4'}) fila.enfileirar(std::string(30, c), "b", ClasseDoTexto::evento);
    EXPECT_LE(fila.bytes(), 100u);
    EXPECT_EQ(esvaziar(fila), (std::vector<std::string>{std::string(30, 's'), std::string(30, '3'), std::string(30, '4')}));
    EXPECT_EQ(log.comecando_com("[miru][canal] a fila de saida passou de 100 bytes: 1 textos mais antigos descartados").size(), 1u)
        << "one line a minute, the second drop counted for the next";
}

}  // namespace
}  // namespace miru::canal
