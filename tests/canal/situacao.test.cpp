// What the channel tells about itself: connected, disconnected, rejected — once per change.
#include <gtest/gtest.h>

#include <mutex>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "apoio/esperas.h"
#include "apoio/servidor_ws.h"
#include "canal/canal.h"
#include "comum/runtime.h"

namespace miru::canal {
namespace {

// Two connections that end badly give one pair of reports each, whether closed with 1000 or simply
// cut, while neither 401 adds an entry.
TEST(SituacaoDoCanal, MudancasNaOrdemEmQueAcontecem) {
    teste::CapturaDeLog log;
    teste::PastaTemporaria pasta;
    teste::Ambiente ambiente;
    teste::Esperas esperas;
    std::mutex trava;
    std::vector<SituacaoDoCanal> vistas;
    teste::ServidorWs servidor(teste::Transporte::simples);
    RuntimeAssincrono runtime{2};
    esperas.liberar(100);
    ambiente.definir("MIRU_CLIENTE_CANAL_URL", servidor.endereco());
    ConfiguracaoDoCanal configuracao{"tok", pasta.caminho(), {}, esperas.funcao()};
    configuracao.ao_mudar_situacao = [&](SituacaoDoCanal s) {
        std::lock_guard guarda(trava);
        vistas.push_back(s);
    };
    auto alcas = iniciar_canal(runtime.contexto(), std::move(configuracao));
    // Copies the list under the same mutex the callback takes, so the comparison works on a stable
    // snapshot while the channel may still be reporting.
    auto agora = [&] {
        std::lock_guard guarda(trava);
        return vistas;
    };
    using S = SituacaoDoCanal;

    servidor.recusar_com_401();  // still disconnected: nothing to tell
    servidor.aceitar().fechar(1000);
    servidor.recusar_com_401();
    servidor.aceitar().cortar();
    // Waiting for four entries and then comparing the whole list also exposes an extra report, not
    // just a missing one.
    ASSERT_TRUE(teste::ate_que([&] { return agora().size() >= 4; }));
    EXPECT_EQ(agora(), (std::vector<S>{S::conectado, S::desconectado, S::conectado, S::desconectado}));

    // Code 1008 ends in `rejeitado` instead of `desconectado` and closes the outgoing queue. The
    // two waits are separate, so the test assumes no order between them.
    servidor.aceitar().fechar(1008);
    ASSERT_TRUE(teste::ate_que([&] { return alcas.fila_de_saida->fechada(); }));
    ASSERT_TRUE(teste::ate_que([&] { return agora().size() >= 6; }));
    EXPECT_EQ(agora(), (std::vector<S>{S::conectado, S::desconectado, S::conectado, S::desconectado,
                                       S::conectado, S::rejeitado}));
}

}  // namespace
}  // namespace miru::canal
