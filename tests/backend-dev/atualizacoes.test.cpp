// The client's update check against the simulator: "no update", so a demo stays quiet, unless
// it was given a folder of releases.
#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "apoio/simulador.h"

namespace miru::teste {
namespace {

using Atualizacoes = Simulador;

TEST_F(Atualizacoes, OManifestoRespondeSemAtualizacao) {
    auto resposta = cliente().get("/atualizacoes/latest.json");
    EXPECT_EQ(resposta.status, 204u);
    EXPECT_TRUE(resposta.corpo.empty());
    // Only the manifest: anything else under it is the usual JSON 404.
    EXPECT_EQ(cliente().get("/atualizacoes/miru-cliente_0.2.0_amd64.deb").status, 404u);
}

// The release folder exists before the simulator that serves it.
struct PastaDoLancamento {
    PastaDoLancamento() {
        escrever(pasta / "publicado" / "latest.json", R"({"version":"0.2.0"})");
        escrever(pasta / "publicado" / "miru-cliente_0.2.0_amd64.deb", "!<arch>\n");
        escrever(pasta / "segredo.txt", "fora da pasta");
    }
    simulador::ConfiguracaoDoBackend configuracao() const {
        simulador::ConfiguracaoDoBackend c;
        c.pasta_de_atualizacoes = pasta / "publicado";
        return c;
    }
    PastaTemporaria pasta;
};

class AtualizacoesPublicadas : private PastaDoLancamento, public Simulador {
protected:
    AtualizacoesPublicadas() : Simulador(configuracao()) {}
};

TEST_F(AtualizacoesPublicadas, OManifestoEOsPacotesDaPasta) {
    auto manifesto = cliente().get("/atualizacoes/latest.json");
    EXPECT_EQ(manifesto.status, 200u);
    EXPECT_EQ(manifesto.corpo, R"({"version":"0.2.0"})");
    EXPECT_EQ(manifesto.cabecalho("content-type"), "application/json");
    auto pacote = cliente().get("/atualizacoes/miru-cliente_0.2.0_amd64.deb");
    EXPECT_EQ(pacote.status, 200u);
    EXPECT_EQ(pacote.corpo, "!<arch>\n");
    for (const char* fora : {"/atualizacoes/../segredo.txt", "/atualizacoes/%2e%2e/segredo.txt", "/atualizacoes/nada.deb"}) {
        SCOPED_TRACE(fora);
        EXPECT_EQ(cliente().get(fora).status, 404u);
    }
}

}  // namespace
}  // namespace miru::teste
