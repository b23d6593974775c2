// Where the app's own views (the shell page's, the login's) keep their browser data: the
// machine's local folder, an earlier version's roaming one moved there once.
#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "apoio_janela_real.h"
#include "plataforma/variaveis.h"
#include "plataforma/win32/texto.h"
#include "servicos/janelas.h"

namespace miru::teste::webview2 {
namespace {

namespace fs = std::filesystem;
using plataforma::ler_variavel;
using plataforma::win32::largo;

struct Pastas {
    fs::path roaming, local;
    Pastas()
        : roaming(fs::path(largo(ler_variavel("APPDATA").value_or(""))) / L"br.com.miru.cliente"),
          local(fs::path(largo(ler_variavel("LOCALAPPDATA").value_or(""))) / L"br.com.miru.cliente") {
        limpar();
    }
    ~Pastas() { limpar(); }
    void limpar() {
        std::error_code ignorado;
        fs::remove_all(roaming, ignorado);
        fs::remove_all(local, ignorado);
    }
};

// The shell's and the login's views as the client opens them; the folder each environment got.
std::vector<fs::path> pastas_das_views() {
    Backend b;
    EXPECT_TRUE(janelas::criar_casca(b.p).ok());
    EXPECT_TRUE(janelas::criar_login(b.p).ok());
    b.rodar();
    std::vector<fs::path> pastas;
    for (const auto& pedido : b.fabrica->pedidos) pastas.push_back(pedido.ambiente.pasta_de_dados);
    return pastas;
}

TEST(Webview2PastaDoApp, NaPastaLocalComOQueARoamingTinhaMovidoUmaVez) {
    if (!ler_variavel("MIRU_WINE_PREFIXO_PROPRIO"))
        GTEST_SKIP() << "writes to %APPDATA% and %LOCALAPPDATA%: only in the test prefix";
    Pastas pastas;
    ASSERT_NE(pastas.roaming, pastas.local);
    const fs::path guardado = fs::path("webview2") / "EBWebView" / "Default" / "Local Storage" / "leveldb" / "000003.log";
    teste::escrever(pastas.roaming / "app" / guardado, "sessao da pagina");
    teste::escrever(pastas.roaming / "token-canal", "tok");
    {
        CapturaDeLog log;
        const auto usadas = pastas_das_views();
        EXPECT_EQ(usadas, (std::vector<fs::path>{pastas.local / "app" / "webview2", pastas.local / "app" / "webview2"}));
        EXPECT_EQ(teste::ler(pastas.local / "app" / guardado), "sessao da pagina");
        EXPECT_FALSE(fs::exists(pastas.roaming / "app"));
        EXPECT_EQ(teste::ler(pastas.roaming / "token-canal"), "tok");  // the data files stay
        EXPECT_EQ(log.comecando_com("[miru] dados das paginas do app movidos para ").size(), 1u);
    }
    // Once: a roaming folder made again later (an older version run meanwhile) is not merged in
    // nor moved over the one in use.
    teste::escrever(pastas.roaming / "app" / guardado, "da versao antiga");
    {
        CapturaDeLog log;
        EXPECT_EQ(pastas_das_views().front(), pastas.local / "app" / "webview2");
        EXPECT_EQ(teste::ler(pastas.local / "app" / guardado), "sessao da pagina");
        EXPECT_EQ(teste::ler(pastas.roaming / "app" / guardado), "da versao antiga");
        EXPECT_TRUE(log.comecando_com("[miru] dados das paginas do app movidos para ").empty());
        EXPECT_EQ(log.comecando_com("[miru] dados das paginas do app deixados em ").size(), 1u);
    }
}

// A first start has nothing to move and says nothing about it.
TEST(Webview2PastaDoApp, PrimeiroInicioSemNadaAMover) {
    if (!ler_variavel("MIRU_WINE_PREFIXO_PROPRIO"))
        GTEST_SKIP() << "writes to %APPDATA% and %LOCALAPPDATA%: only in the test prefix";
    Pastas pastas;
    CapturaDeLog log;
    EXPECT_EQ(pastas_das_views().front(), pastas.local / "app" / "webview2");
    EXPECT_FALSE(fs::exists(pastas.roaming / "app"));
    EXPECT_TRUE(log.comecando_com("[miru] dados das paginas do app").empty());
}

}  // namespace
}  // namespace miru::teste::webview2
