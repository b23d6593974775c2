// What the channel tells about itself, to a hook set before it starts: connected, dropped,
// rejected — once per change, the first connection included.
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

// Runs the channel against an in-process server through refusals, openings and endings, and
// compares what the hook reported with the expected sequence. The hook appends under a mutex,
// because the test body polls copies of the vector while the channel is running. A refused
// handshake adds no entry, while an accepted connection adds two, one for its opening and one for
// its end.
TEST(MomentosDoCanal, NaOrdemEmQueAcontecem) {
    teste::CapturaDeLog log;
    teste::PastaTemporaria pasta;
    teste::Ambiente ambiente;
    teste::Esperas esperas;
    // Captured by reference in the hook, so both this and the vector are declared before the
    // runtime and destroyed after it.
    std::mutex trava;
    std::vector<MomentoDoCanal> vistas;
    teste::ServidorWs servidor(teste::Transporte::simples);
    RuntimeAssincrono runtime{2};
    esperas.liberar(100);
    ambiente.definir("MIRU_CLIENTE_CANAL_URL", servidor.endereco());
    ConfiguracaoDoCanal configuracao{"tok", pasta.caminho(), {}, esperas.funcao()};
    configuracao.ao_mudar = [&](MomentoDoCanal m, const EstadoDaConexao& e) {
        std::lock_guard guarda(trava);
        EXPECT_EQ(e.conectado, m == MomentoDoCanal::conectado);
        EXPECT_EQ(e.rejeitado, m == MomentoDoCanal::rejeitado);
        EXPECT_TRUE(e.desde);
        vistas.push_back(m);
    };
    auto alcas = iniciar_canal(runtime.contexto(), std::move(configuracao));
    auto agora = [&] {
        std::lock_guard guarda(trava);
        return vistas;
    };
    using M = MomentoDoCanal;

    servidor.recusar_com_401();  // still disconnected: nothing to tell
    servidor.aceitar().fechar(1000);
    servidor.recusar_com_401();
    servidor.aceitar().cortar();
    ASSERT_TRUE(teste::ate_que([&] { return agora().size() >= 4; }));
    EXPECT_EQ(agora(), (std::vector<M>{M::conectado, M::caiu, M::conectado, M::caiu}));

    servidor.aceitar().fechar(1008);
    // Code 1008 ends as rejected and closes the outgoing queue; waiting separately for the queue
    // and the sixth entry avoids relying on which comes first.
    ASSERT_TRUE(teste::ate_que([&] { return alcas.fila_de_saida->fechada(); }));
    ASSERT_TRUE(teste::ate_que([&] { return agora().size() >= 6; }));
    EXPECT_EQ(agora(), (std::vector<M>{M::conectado, M::caiu, M::conectado, M::caiu, M::conectado,
                                       M::rejeitado}));
}

}  // namespace
}  // namespace miru::canal
