// Where the app's own views (the shell page's, the login's) keep their browser data: the
// machine's local folder, an earlier version's roaming one moved there once.
#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "plataforma/variaveis.h"
#include "plataforma/win32/plataforma_win32.h"
#include "plataforma/win32/texto.h"
#include "plataforma/win32/webview2_views.h"
#include "servicos/janelas.h"

namespace miru::teste {
namespace {

namespace fs = std::filesystem;
using plataforma::ler_variavel;
using plataforma::win32::largo;
using plataforma::win32::PlataformaWin32;

// Only what each view asks the runtime for (no answer: the views never become ready here).
class FabricaQueAnota final : public plataforma::win32::FabricaDeWebView2 {
public:
    explicit FabricaQueAnota(std::vector<fs::path>& pastas) : pastas_(pastas) {}
    void criar(const plataforma::win32::PedidoDeAmbiente& pedido, HWND, Pronto) override {
        pastas_.push_back(pedido.pasta_de_dados);
    }
    void esquecer_ambiente(const fs::path&) override {}

private:
    std::vector<fs::path>& pastas_;
};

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
    std::vector<fs::path> pastas;
    PlataformaWin32 p(false, std::make_unique<FabricaQueAnota>(pastas));
    EXPECT_TRUE(janelas::criar_casca(p).ok());
    EXPECT_TRUE(janelas::criar_login(p).ok());
    return pastas;
}

TEST(Webview2PastaDoApp, NaPastaLocalComOQueARoamingTinhaMovidoUmaVez) {
    if (!ler_variavel("MIRU_WINE_PREFIXO_PROPRIO"))
        GTEST_SKIP() << "writes to %APPDATA% and %LOCALAPPDATA%: only in the test prefix";
    Pastas pastas;
    ASSERT_NE(pastas.roaming, pastas.local);
    ASSERT_FALSE(fs::exists(pastas.local / "app")) << "left by an earlier test";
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
        EXPECT_EQ(log.comecando_com("[miru] dados das paginas do app movidos para ").size(), 1u)
            << testing::PrintToString(log.comecando_com("[miru] dados das paginas"));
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
}  // namespace miru::teste
