// A number removed with its login and opened again at once, on Windows: the old view's browser
// holds the profile's files for a while, and a new environment on the folder would join that same
// browser (the runtime shares one per folder), so it would not exit while the number is open.
#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "apoio/tabela.h"
#include "apoio_janela_real.h"
#include "canal/fila_de_saida.h"
#include "casca/casca.h"
#include "servicos/comandos.h"
#include "servicos/janelas.h"

namespace miru::teste::webview2 {
namespace {

const teste::Tabela& scripts() {
    static const teste::Tabela t({{"/ponte.js", "PONTE"},
                                  {"/wa-js.js", "WAJS"},
                                  {"/despachante.js", "DESPACHANTE"},
                                  {"/ligar-eventos.js", "EVENTOS"}});
    return t;
}

std::size_t pedidos_de(const FabricaFalsa::Estado& fabrica, const std::filesystem::path& pasta) {
    std::size_t n = 0;
    for (const auto& p : fabrica.pedidos) n += p.ambiente.pasta_de_dados == pasta;
    return n;
}

TEST(Webview2PerfilReaberto, EsperaOLoginVelhoSerApagadoEOLoginNovoFica) {
    teste::Ambiente ambiente;
    ambiente.definir("MIRU_CLIENTE_URL", "http://localhost:9/wa/");
    teste::PastaTemporaria dados;
    Backend b;
    ASSERT_TRUE(janelas::criar_casca(b.p).ok());
    casca::Casca casca(b.p, dados.caminho(), scripts().span());
    casca.criar_estado(std::nullopt, std::nullopt, canal::AlcasDoCanal::criar());
    ComandosDoHost comandos;
    casca.registrar_comandos(comandos);
    auto remover = [&](bool deslogar) {
        return comandos.invocar({"aba_remover", {{"contaId", "a"}, {"deslogar", deslogar}}, "casca", "miru://app"}).ok();
    };
    const auto perfil = dados.caminho() / "sessoes" / "a";

    ASSERT_TRUE(casca.abrir_aba("a", std::nullopt).ok());
    b.responder_todos();
    teste::escrever(perfil / "login", "velho");
    ASSERT_TRUE(remover(true));
    // Opened again before its browser exited: nothing opens on the folder it still holds.
    ASSERT_TRUE(casca.abrir_aba("a", std::nullopt).ok());
    EXPECT_EQ(pedidos_de(*b.fabrica, perfil), 1u);
    b.responder_todos();  // the browser exits, the folder goes, then the number opens
    EXPECT_EQ(pedidos_de(*b.fabrica, perfil), 2u);
    b.responder_todos();
    EXPECT_FALSE(std::filesystem::exists(perfil / "login"));
    ASSERT_TRUE(b.p.webview("a"));

    // The new login stays through a removal that keeps it and a later opening.
    teste::escrever(perfil / "login", "novo");
    ASSERT_TRUE(remover(false));
    b.rodar();
    ASSERT_TRUE(casca.abrir_aba("a", std::nullopt).ok());
    b.responder_todos();
    EXPECT_EQ(teste::ler(perfil / "login"), "novo");
}

}  // namespace
}  // namespace miru::teste::webview2
