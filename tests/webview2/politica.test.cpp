// The account boundary on WebView2: the core's decisions (webview/politica.h) reach the browser's
// events as the views' policies say, and a view without a policy stays closed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "apoio_views.h"
#include "webview/politica.h"

namespace miru::teste::webview2 {
namespace {

using ::testing::ElementsAre;
// The bare origin, without a final slash, is what the account's policy is built from; the view's
// start address adds the slash.
constexpr const char* kWhatsApp = "https://web.whatsapp.com";

// Opens the two views these tests compare, an account's with the account policy and the app's with
// the app policy, and records what the account's callbacks report. The callbacks capture this, so
// the fixture has to stay where it was built. Its order of creation matters: conta() and casca()
// find their views by index, 0 and 1.
struct ComPolitica : Views {
    std::filesystem::path downloads = std::filesystem::temp_directory_path() / "miru-webview2-downloads";
    std::vector<std::pair<std::filesystem::path, bool>> terminados;
    std::vector<plataforma::NotificacaoDaPagina> notificacoes;

    ComPolitica() {
        // The folder has a fixed name under the system's temporary directory. It is emptied first
        // so that files left by an interrupted run cannot affect the names the download test
        // expects.
        std::filesystem::remove_all(downloads);
        plataforma::OpcoesWebview o;
        o.rotulo = "5511";
        o.url = std::string(kWhatsApp) + "/";
        o.retangulo = {240, 48, 1040, 752};
        webview::AcoesDaConta acoes;
        acoes.pasta_de_downloads = [this] { return downloads; };
        acoes.ao_terminar_download = [this](const std::filesystem::path& p, bool ok) { terminados.emplace_back(p, ok); };
        acoes.notificar = [this](const plataforma::NotificacaoDaPagina& n) { notificacoes.push_back(n); };
        // The callbacks are moved into the policy, so acoes must be complete by this point.
        o.politica = webview::politica_da_conta(kWhatsApp, false, std::move(acoes));
        criar(o);
        plataforma::OpcoesWebview a;
        a.rotulo = "casca";
        a.url = "miru://app/index.html";
        a.segue_a_janela = true;
        a.politica = webview::politica_do_app();
        criar(a);
        // Both views are made ready here, each by its place in the order of creation, so a test
        // body can raise events at once.
        pronta(0);
        pronta(1);
    }
    ~ComPolitica() { std::filesystem::remove_all(downloads); }
    WebviewFalsa& conta() { return falsa(0); }
    WebviewFalsa& casca() { return falsa(1); }
};

// Cancelling and handing over to the default browser are separate answers. A web address of
// another origin is cancelled and opened outside, while javascript:, file: and the app's own
// scheme are cancelled and go nowhere.
TEST(Webview2Politica, NavegacaoFicaNaOrigemDaViewEORestoVaiAoNavegador) {
    ComPolitica v;
    struct Caso {
        std::string endereco;
        bool cancelada;
        bool no_navegador;
    };
    for (const Caso& c : std::vector<Caso>{{"https://web.whatsapp.com/", false, false},
                                           {"https://web.whatsapp.com/send?phone=55", false, false},
                                           {"about:blank", false, false},
                                           {"https://exemplo.com.br/artigo", true, true},
                                           {"javascript:alert(1)", true, false},
                                           {"file:///C:/Windows/win.ini", true, false},
                                           {"miru://app/index.html", true, false}}) {
        // The list accumulates, so it is emptied for each case. Otherwise the address left by
        // exemplo.com.br would make the javascript: case look as if it had opened the browser too.
        v.plataforma.enderecos_no_navegador.clear();
        EXPECT_EQ(v.conta().navegacao_cancelada(c.endereco), c.cancelada) << c.endereco;
        v.plataforma.executar_fila();  // the browser starts after the event, from the UI queue
        EXPECT_EQ(!v.plataforma.enderecos_no_navegador.empty(), c.no_navegador) << c.endereco;
    }
    // The app's view keeps to its own documents.
    v.plataforma.enderecos_no_navegador.clear();
    EXPECT_FALSE(v.casca().navegacao_cancelada("miru://app/index.html#/conversa"));
    EXPECT_TRUE(v.casca().navegacao_cancelada("https://exemplo.com.br/"));
    v.plataforma.executar_fila();
    // An exact match: the refused web address is there once, and the app's own document, with its
    // fragment, sent nothing out.
    EXPECT_THAT(v.plataforma.enderecos_no_navegador, ElementsAre("https://exemplo.com.br/"));
}

// Frames are judged more loosely than the page itself. A YouTube embed may load in a frame,
// although a page navigation to another web origin is cancelled. What decides is the kind of
// address, so the account's view and the app's must give the same answer for each row.
TEST(Webview2Politica, QuadrosSoComDocumentosDaWeb) {
    ComPolitica v;
    struct Caso {
        std::string endereco;
        bool cancelada;
    };
    for (const Caso& c : std::vector<Caso>{{"https://www.youtube.com/embed/x", false},
                                           {"http://quadro.example/", false},
                                           {"blob:https://web.whatsapp.com/0f1e", false},
                                           {"about:blank", false},
                                           {"mailto:ana@exemplo.com", true},
                                           {"ms-settings:privacy", true},
                                           {"search-ms:query=x", true},
                                           {"file:///C:/Windows/win.ini", true},
                                           {"javascript:alert(1)", true}}) {
        EXPECT_EQ(v.conta().quadro_cancelado(c.endereco), c.cancelada) << c.endereco;
        EXPECT_EQ(v.casca().quadro_cancelado(c.endereco), c.cancelada) << c.endereco;
    }
    EXPECT_TRUE(v.plataforma.enderecos_no_navegador.empty());
}

TEST(Webview2Politica, EsquemaExternoSempreCanceladoEMailtoNoNavegador) {
    ComPolitica v;
    for (const char* endereco : {"mailto:ana@exemplo.com?subject=pedido", "ms-settings:privacy", "tel:+5511999990000",
                                 "meu-app://abrir?arquivo=C:/x"}) {
        // Compared with a filled optional, so an event that got no answer at all fails here just
        // as a false one does.
        EXPECT_EQ(v.conta().esquema_externo_cancelado(endereco), std::optional<bool>(true)) << endereco;
        EXPECT_EQ(v.casca().esquema_externo_cancelado(endereco), std::optional<bool>(true)) << endereco;
    }
    // Only mailto: leaves, through the seller's own default handling (once per view asked), after
    // the runtime's event returned.
    EXPECT_TRUE(v.plataforma.enderecos_no_navegador.empty());
    v.plataforma.executar_fila();
    // Four addresses asked of two views make eight events, of which two leave: the mailto: one
    // from each view, with its subject intact.
    EXPECT_THAT(v.plataforma.enderecos_no_navegador,
                ElementsAre("mailto:ana@exemplo.com?subject=pedido", "mailto:ana@exemplo.com?subject=pedido"));
}

// A new window is reported as handled whatever becomes of its address, so the runtime opens none
// itself. Three requests are made and two addresses leave: javascript:void(0) is handled and
// dropped, and WhatsApp's own address goes to the browser when the app's view asks for it.
TEST(Webview2Politica, NovaJanelaNuncaENossa) {
    ComPolitica v;
    EXPECT_TRUE(v.conta().nova_janela_tratada("https://exemplo.com.br/link-do-cliente"));
    EXPECT_TRUE(v.conta().nova_janela_tratada("javascript:void(0)"));
    EXPECT_TRUE(v.casca().nova_janela_tratada("https://web.whatsapp.com/"));
    v.plataforma.executar_fila();
    EXPECT_THAT(v.plataforma.enderecos_no_navegador,
                ElementsAre("https://exemplo.com.br/link-do-cliente", "https://web.whatsapp.com/"));
}

TEST(Webview2Politica, PermissoesSoParaAOrigemDoWhatsApp) {
    ComPolitica v;
    struct Caso {
        COREWEBVIEW2_PERMISSION_KIND tipo;
        std::string endereco;
        // The account's expected answer; the app's view is expected to deny every row.
        COREWEBVIEW2_PERMISSION_STATE conta;
    };
    constexpr auto sim = COREWEBVIEW2_PERMISSION_STATE_ALLOW;
    constexpr auto nao = COREWEBVIEW2_PERMISSION_STATE_DENY;
    // Both the kind and the origin must match. The microphone is allowed to web.whatsapp.com and
    // denied to quadro.example, and the camera is denied even to web.whatsapp.com.
    for (const Caso& c : std::vector<Caso>{{COREWEBVIEW2_PERMISSION_KIND_MICROPHONE, "https://web.whatsapp.com/", sim},
                                           {COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, "https://web.whatsapp.com/", sim},
                                           {COREWEBVIEW2_PERMISSION_KIND_MICROPHONE, "https://quadro.example/", nao},
                                           {COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, "https://quadro.example/", nao},
                                           {COREWEBVIEW2_PERMISSION_KIND_CAMERA, "https://web.whatsapp.com/", nao},
                                           {COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION, "https://web.whatsapp.com/", nao},
                                           {COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ, "https://web.whatsapp.com/", nao}}) {
        EXPECT_EQ(v.conta().pedir_permissao(c.tipo, c.endereco), c.conta) << c.endereco << " " << c.tipo;
        // The app's views get none, and every answer is given (no prompt of the browser's own).
        EXPECT_EQ(v.casca().pedir_permissao(c.tipo, "miru://app/index.html"), nao);
    }
}

TEST(Webview2Politica, DownloadsNaPastaComNomesUnicosENotificacao) {
    ComPolitica v;
    // The runtime suggests a full path, but only its last part is kept: the folder before "nota
    // fiscal.pdf" is replaced by the account's download folder.
    const auto primeiro = v.conta().baixar("blob:https://web.whatsapp.com/0", "C:\\Users\\ana\\Downloads\\nota fiscal.pdf");
    EXPECT_FALSE(primeiro.cancelado);
    EXPECT_TRUE(primeiro.tratado);
    ASSERT_TRUE(primeiro.destino);
    EXPECT_EQ(std::filesystem::path(*primeiro.destino), v.downloads / "nota fiscal.pdf");
    v.conta().terminar_download(COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED);
    v.conta().terminar_download(COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED);  // told once only
    // Two completions were raised for one download, and one report came out.
    ASSERT_EQ(v.terminados.size(), 1u);
    EXPECT_TRUE(v.terminados[0].second);

    const auto segundo = v.conta().baixar("blob:https://web.whatsapp.com/1", "C:\\x\\nota fiscal.pdf");
    ASSERT_TRUE(segundo.destino);
    // The same file name suggested from another folder still collides, and the number goes before
    // the extension.
    EXPECT_EQ(std::filesystem::path(*segundo.destino), v.downloads / "nota fiscal (1).pdf");
    // A name that tries to climb out of the folder stays in it.
    const auto terceiro = v.conta().baixar("https://web.whatsapp.com/anexo", "C:\\x\\..\\..\\Windows\\evil.exe");
    ASSERT_TRUE(terceiro.destino);
    // Only the folder is checked, so the final file name may be changed without breaking this.
    EXPECT_EQ(std::filesystem::path(*terceiro.destino).parent_path(), v.downloads);
    v.conta().terminar_download(COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED);
    // The second download is not ended in this test, so the two reports are the first one's
    // success and this interruption.
    ASSERT_EQ(v.terminados.size(), 2u);
    EXPECT_FALSE(v.terminados[1].second);

    // Another origin's file, a frame's blob, a data: address: not the page's to save.
    for (const char* outro : {"https://x.example/fatura.exe", "blob:https://anuncio.example/1", "data:text/plain,oi"}) {
        const auto recusado = v.conta().baixar(outro, "C:\\x\\fatura.exe");
        EXPECT_TRUE(recusado.cancelado) << outro;
        EXPECT_FALSE(recusado.destino) << outro;
    }

    // The app's view refuses downloads altogether, even from its own origin.
    const auto do_app = v.casca().baixar("miru://app/x", "C:\\x\\y.txt");
    EXPECT_TRUE(do_app.cancelado);
    EXPECT_FALSE(do_app.destino);
}

// A download past its cap is cancelled as the bytes arrive, and its end is told once.
TEST(Webview2Politica, DownloadGrandeDemaisECancelado) {
    ComPolitica v;
    const auto d = v.conta().baixar("blob:https://web.whatsapp.com/g", "C:\\x\\grande.iso");
    ASSERT_TRUE(d.destino);
    EXPECT_FALSE(v.conta().receber_no_download(1024 * 1024));
    // One byte past the cap is enough to cancel, while the first megabyte above went through.
    EXPECT_TRUE(v.conta().receber_no_download(static_cast<std::int64_t>(webview::kTamanhoMaximoDoDownload) + 1));
    // No final state is raised by this test: the one report, a failure, follows from the
    // cancellation itself.
    ASSERT_EQ(v.terminados.size(), 1u);
    EXPECT_FALSE(v.terminados[0].second);
}

TEST(Webview2Politica, AjustesFerramentasENotificacoesDaPagina) {
    ComPolitica v;
    EXPECT_EQ(v.conta().ajustes->ferramentas, FALSE);
    EXPECT_EQ(v.casca().ajustes->ferramentas, TRUE);
    EXPECT_EQ(v.conta().ajustes->objetos_do_host, FALSE);
    // The app's page never zooms (the area it reports would no longer be the window's); an
    // account's WhatsApp page keeps the runtime's zoom.
    EXPECT_EQ(v.casca().ajustes->zoom, FALSE);
    // Empty rather than TRUE: the setting is left untouched on the account's view, while the app's
    // view has it written as FALSE.
    EXPECT_EQ(v.conta().ajustes->zoom, std::nullopt);
    // Files dropped into a chat are its attachments: never refused (a dropped link is judged as
    // any navigation).
    EXPECT_NE(v.controlador(0).soltar_de_fora, std::optional<BOOL>(FALSE));
    EXPECT_NE(v.controlador(1).soltar_de_fora, std::optional<BOOL>(FALSE));

    EXPECT_TRUE(v.conta().notificar("Maria", "Oi!"));
    ASSERT_EQ(v.notificacoes.size(), 1u);
    EXPECT_EQ(v.notificacoes[0].titulo, "Maria");
    EXPECT_EQ(v.notificacoes[0].corpo, "Oi!");
    // The notification carries its own click action, which must lead back to the page's
    // notification, so that the page hears the click.
    v.notificacoes[0].clicar();
    EXPECT_EQ(v.conta().cliques_na_notificacao, 1);
    // The app's views have no notifications to show.
    EXPECT_FALSE(v.casca().notificar("x", "y"));
    // Granted in the profile before the page asks, so it shows no banner asking for them.
    const std::string concedida = std::to_string(COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS) + " https://web.whatsapp.com " +
                                  std::to_string(COREWEBVIEW2_PERMISSION_STATE_ALLOW);
    // The list must hold this single entry. The microphone is also allowed to this origin, but
    // only when the page asks, so it must not show up here.
    EXPECT_EQ(v.conta().perfil->permissoes, std::vector<std::string>{concedida});
    EXPECT_TRUE(v.casca().perfil->permissoes.empty());
}

// Without a policy the view still moves within the origin it was opened on. Everything else asked
// here is refused, and nothing is passed to the default browser.
TEST(Webview2Politica, SemPoliticaAViewFicaFechada) {
    Views v;
    auto conta = v.conta("5511");
    v.pronta();
    EXPECT_FALSE(v.falsa().navegacao_cancelada("https://web.whatsapp.com/outra"));
    EXPECT_TRUE(v.falsa().navegacao_cancelada("https://exemplo.com.br/"));
    // Handled here means swallowed: no window opens, and the queue run below finds no address to
    // open.
    EXPECT_TRUE(v.falsa().nova_janela_tratada("https://exemplo.com.br/"));
    v.plataforma.executar_fila();
    EXPECT_TRUE(v.plataforma.enderecos_no_navegador.empty());
    // The same request from the same origin is allowed under the account policy, so the refusal
    // comes from having no policy.
    EXPECT_EQ(v.falsa().pedir_permissao(COREWEBVIEW2_PERMISSION_KIND_MICROPHONE, "https://web.whatsapp.com/"),
              COREWEBVIEW2_PERMISSION_STATE_DENY);
    EXPECT_TRUE(v.falsa().baixar("https://web.whatsapp.com/f", "C:\\x\\f.pdf").cancelado);
    EXPECT_EQ(v.falsa().ajustes->ferramentas, FALSE);
}

}  // namespace
}  // namespace miru::teste::webview2
