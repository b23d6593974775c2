// The client's update check against the simulator: always "no update", so a demo stays quiet.
#include <gtest/gtest.h>

#include "apoio/simulador.h"

namespace miru::teste {
namespace {

using Atualizacoes = Simulador;

TEST_F(Atualizacoes, OManifestoRespondeSemAtualizacao) {
    auto resposta = cliente().get("/atualizacoes/latest.json");
    EXPECT_EQ(resposta.status, 204u);
    EXPECT_TRUE(resposta.corpo.empty());
    // Only the manifest: anything else under it is the usual JSON 404.
    EXPECT_EQ(cliente().get("/atualizacoes/pacote.AppImage").status, 404u);
}

}  // namespace
}  // namespace miru::teste
