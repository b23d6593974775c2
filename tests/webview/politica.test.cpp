// The account boundary's decisions, toolkit-free: origins, where a view may go, permissions,
// download names and the page messages the host takes.
#include "webview/politica.h"

#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "webview/origem.h"

namespace miru::webview {
namespace {

using plataforma::DestinoDaNavegacao;
using plataforma::TipoDePermissao;

TEST(Origem, DeEnderecos) {
    struct Caso {
        const char* endereco;
        const char* origem;  // nullptr: none
    };
    const Caso casos[] = {
        {"https://web.whatsapp.com/", "https://web.whatsapp.com"},
        {"HTTPS://Web.WhatsApp.com:443/x?y#z", "https://web.whatsapp.com"},
        {"http://localhost:8080/whatsapp/", "http://localhost:8080"},
        {"http://localhost:80/", "http://localhost"},
        {"https://web.whatsapp.com:8443/", "https://web.whatsapp.com:8443"},
        // A port by its value: leading zeros are the same port, so the same origin.
        {"https://web.whatsapp.com:0443/", "https://web.whatsapp.com"},
        {"https://web.whatsapp.com:08443/", "https://web.whatsapp.com:8443"},
        {"https://web.whatsapp.com:99999/", nullptr},
        {"https://web.whatsapp.com:0/", nullptr},
        // Escapes and IPv6 forms as a browser reads them; a path or query kept raw is no matter.
        {"https://web%2Ewhatsapp.com/", "https://web.whatsapp.com"},
        {"http://[0:0:0:0:0:0:0:1]:8080/", "http://[::1]:8080"},
        {"https://web.whatsapp.com/a|b?c=[1]^", "https://web.whatsapp.com"},
        {"https://web.whatsapp.com\xC3\xA9/", nullptr},
        // The host is what follows the last "@", and a "\" ends the authority as in a browser.
        {"https://web.whatsapp.com@atacante.exemplo/", "https://atacante.exemplo"},
        {"https://atacante.exemplo\\@web.whatsapp.com/", "https://atacante.exemplo"},
        {"https://web.whatsapp.com.atacante.exemplo/", "https://web.whatsapp.com.atacante.exemplo"},
        {"blob:https://web.whatsapp.com/5b1c-11", "https://web.whatsapp.com"},
        {"blob:http://127.0.0.1:9/x", "http://127.0.0.1:9"},
        {"blob:blob:https://web.whatsapp.com/x", nullptr},
        {"http://[::1]:8080/", "http://[::1]:8080"},
        {"miru://app/index.html", "miru://app"},
        {"about:blank", nullptr},
        {"data:text/html,oi", nullptr},
        {"file:///etc/passwd", nullptr},
        {"mailto:a@b.c", nullptr},
        {"https:///sem-host", nullptr},
        {"https://h:porta/", nullptr},
        {"https://web.whatsapp.com /", nullptr},
        {"", nullptr},
    };
    for (const auto& c : casos) {
        const auto origem = origem_de(c.endereco);
        if (c.origem) EXPECT_EQ(origem, std::optional<std::string>(c.origem)) << c.endereco;
        else EXPECT_FALSE(origem) << c.endereco << " -> " << *origem;
    }
    EXPECT_TRUE(mesma_origem("https://web.whatsapp.com/a", "https://WEB.whatsapp.com:443/b"));
    EXPECT_FALSE(mesma_origem("about:blank", "about:blank"));  // opaque origins are never the same
}

TEST(Origem, EnderecoDeArquivoEscapaOQueNaoEParteDoCaminho) {
    EXPECT_EQ(endereco_de_arquivo("/home/vera/Baixados"), "file:///home/vera/Baixados");
    EXPECT_EQ(endereco_de_arquivo("/tmp/a b/#c?"), "file:///tmp/a%20b/%23c%3F");
    // A drive's folder, as Windows names it (the generic form has forward slashes).
    EXPECT_EQ(endereco_de_arquivo("C:/Users/vera/Downloads"), "file:///C:/Users/vera/Downloads");
}

TEST(Navegacao, DaConta) {
    const std::string wa = "https://web.whatsapp.com";
    struct Caso {
        const char* endereco;
        // Asking for a new window changes the answer for the same address: about:blank and
        // WhatsApp's own blob may load in place but are refused as windows.
        bool nova_janela;
        DestinoDaNavegacao destino;
    };
    using enum DestinoDaNavegacao;
    const Caso casos[] = {
        {"https://web.whatsapp.com/", false, na_webview},
        {"https://web.whatsapp.com/send?phone=1", false, na_webview},
        {"blob:https://web.whatsapp.com/abc", false, na_webview},
        {"about:blank", false, na_webview},
        // A link in a chat, a redirect away, a dropped link: the seller's browser.
        {"https://loja.exemplo/produto", false, no_navegador},
        {"http://web.whatsapp.com/", false, no_navegador},
        {"https://web.whatsapp.com@atacante.exemplo/", false, no_navegador},
        {"mailto:cliente@exemplo.com", false, no_navegador},
        // Nothing else leaves or enters the view: a dropped file, a data: page, another origin's blob.
        {"file:///home/vera/foto.jpg", false, recusada},
        {"data:text/html,<h1>oi</h1>", false, recusada},
        {"blob:https://atacante.exemplo/abc", false, recusada},
        {"javascript:alert(1)", false, recusada},
        {"ms-settings:privacy", false, recusada},
        // A new window is never ours, not even on WhatsApp's origin.
        {"https://loja.exemplo/", true, no_navegador},
        {"https://web.whatsapp.com/", true, no_navegador},
        {"about:blank", true, recusada},
        {"blob:https://web.whatsapp.com/abc", true, recusada},
        {"file:///etc/passwd", true, recusada},
    };
    for (const auto& c : casos)
        EXPECT_EQ(navegacao_da_conta(wa, {c.endereco, c.nova_janela}), c.destino)
            << c.endereco << (c.nova_janela ? " (nova janela)" : "");
}

TEST(Navegacao, DoApp) {
    using enum DestinoDaNavegacao;
    EXPECT_EQ(navegacao_do_app({"miru://app/index.html", false}), na_webview);
    EXPECT_EQ(navegacao_do_app({"miru://app/login.html#x", false}), na_webview);
    EXPECT_EQ(navegacao_do_app({"https://loja.exemplo/", false}), no_navegador);  // a dropped link
    EXPECT_EQ(navegacao_do_app({"https://web.whatsapp.com/", false}), no_navegador);
    EXPECT_EQ(navegacao_do_app({"about:blank", false}), recusada);
    EXPECT_EQ(navegacao_do_app({"file:///tmp/x.html", false}), recusada);
    EXPECT_EQ(navegacao_do_app({"miru://app/index.html", true}), recusada);
    EXPECT_EQ(navegacao_do_app({"https://ajuda.exemplo/", true}), no_navegador);
}

TEST(Navegacao, OQueUmQuadroCarrega) {
    const std::pair<const char*, bool> casos[] = {
        {"https://www.youtube.com/embed/x", true},
        {"http://localhost:9/quadro.html", true},
        {"blob:https://web.whatsapp.com/0f1e", true},
        {"about:blank", true},
        {"ABOUT:srcdoc", true},
        {"mailto:ana@exemplo.com", false},
        {"ms-settings:privacy", false},
        {"search-ms:query=x", false},
        {"file:///C:/Windows/win.ini", false},
        {"javascript:alert(1)", false},
        {"data:text/html,oi", false},
        {"miru://app/index.html", false},
        {"", false},
    };
    for (const auto& [endereco, pode] : casos) EXPECT_EQ(quadro_pode_carregar(endereco), pode) << endereco;
}

TEST(Permissoes, DaConta) {
    const std::string wa = "http://localhost:8080";
    // The requester is given as a full address with a path, so the check has to reduce it to an
    // origin before comparing.
    const std::string topo = "http://localhost:8080/whatsapp/";
    for (auto tipo : {TipoDePermissao::microfone, TipoDePermissao::notificacoes}) {
        EXPECT_TRUE(permissao_da_conta(wa, {tipo, topo}));
        EXPECT_FALSE(permissao_da_conta(wa, {tipo, "http://127.0.0.1:8080/"}));
        EXPECT_FALSE(permissao_da_conta(wa, {tipo, ""}));  // no document yet
    }
    // Asked from the right origin, so it is the kind of permission alone that causes the refusal.
    for (auto tipo : {TipoDePermissao::camera, TipoDePermissao::outra})
        EXPECT_FALSE(permissao_da_conta(wa, {tipo, topo}));

    // The app's own views get nothing at all.
    auto app = politica_do_app();
    EXPECT_FALSE(app->permitir);
    EXPECT_FALSE(app->baixar);
    EXPECT_FALSE(app->notificar);
    EXPECT_TRUE(app->origens_com_notificacoes.empty());
    EXPECT_FALSE(app->microfone);
}

TEST(Downloads, NomeSeguro) {
    const std::pair<const char*, const char*> casos[] = {
        {"nota.pdf", "nota.pdf"},
        {"../../.bashrc", "bashrc"},
        {"..\\..\\Windows\\win.ini", "win.ini"},
        {"/etc/passwd", "passwd"},
        {"a\nb\x01.txt", "ab.txt"},
        {"pedido<1>:\"x\"|?*.pdf", "pedido_1___x____.pdf"},
        {"...", "download"},
        {"", "download"},
        {" foto.jpg. ", "foto.jpg"},
        {"orçamento final.xlsx", "orçamento final.xlsx"},
        // Direction overrides and other invisible format characters, and C1 controls.
        {"fatura\u202Efdp.exe", "faturafdp.exe"},
        {"\u200Bnota\u2066\uFEFF.pdf\u200F", "nota.pdf"},
        {"a\u00ADb\U000E0041.txt", "ab.txt"},
        {"c1\u0085\u009B.txt", "c1.txt"},
        {"invalido\xff\xfe.txt", "invalido__.txt"},
        // Windows device names, with or without an extension, whatever the case.
        {"CON.txt", "_CON.txt"},
        {"con", "_con"},
        {"Aux.tar.gz", "_Aux.tar.gz"},
        {"NUL .pdf", "_NUL .pdf"},
        {"COM1.jpg", "_COM1.jpg"},
        {"lpt9", "_lpt9"},
        {"COM0.txt", "COM0.txt"},
        {"CONSOLE.txt", "CONSOLE.txt"},
        {"LPT10", "LPT10"},
        {"meu CON.txt", "meu CON.txt"},
    };
    for (const auto& [sugerido, esperado] : casos) EXPECT_EQ(nome_de_arquivo_seguro(sugerido), esperado) << sugerido;
    // Long names are cut on a character boundary, leaving room for " (n)".
    std::string longo;
    for (int i = 0; i < 200; ++i) longo += "é";
    const auto cortado = nome_de_arquivo_seguro(longo);
    EXPECT_LE(cortado.size(), 240u);
    EXPECT_EQ(cortado.size() % 2, 0u);
    // A cut that ends on dots or spaces loses them too (Windows would drop them itself).
    const auto com_pontos = nome_de_arquivo_seguro(std::string(238, 'a') + " . .x");
    EXPECT_EQ(com_pontos, std::string(238, 'a'));
}

// Nothing writes to the folder between the calls, so each reservation has to claim its name by
// itself. The three requests for nota.pdf therefore give "nota.pdf", "nota (1).pdf" and "nota
// (2).pdf", with the number placed before the extension.
TEST(Downloads, ReservaSemSobrescreverNemSairDaPasta) {
    teste::PastaTemporaria pasta;
    // The test does not create this folder, so the first reservation has to cope with its absence.
    const auto downloads = pasta / "Baixados";
    auto primeiro = reservar_download(downloads, "nota.pdf");
    // The "../" is dropped by the name clean-up, which makes this a second request for the same
    // name inside the folder.
    auto segundo = reservar_download(downloads, "../nota.pdf");
    auto terceiro = reservar_download(downloads, "nota.pdf");
    auto sem_extensao = reservar_download(downloads, "LEIAME");
    auto sem_extensao2 = reservar_download(downloads, "LEIAME");
    auto oculto = reservar_download(downloads, ".profile");
    // All results are checked together before any is dereferenced below.
    ASSERT_TRUE(primeiro.ok() && segundo.ok() && terceiro.ok() && sem_extensao.ok() && sem_extensao2.ok() && oculto.ok());
    EXPECT_EQ(*primeiro, downloads / "nota.pdf");
    EXPECT_EQ(*segundo, downloads / "nota (1).pdf");
    EXPECT_EQ(*terceiro, downloads / "nota (2).pdf");
    EXPECT_EQ(*sem_extensao2, downloads / "LEIAME (1)");
    EXPECT_EQ(*oculto, downloads / "profile");
    // Looks at the parent folder: a file that escaped through "../" would appear here beside
    // Baixados.
    for (const auto& a : std::filesystem::directory_iterator(pasta.caminho()))
        EXPECT_EQ(a.path(), downloads) << "nada fora da pasta";
    // Without a folder there is nowhere to reserve, so the call fails instead of falling back to
    // the current directory.
    EXPECT_FALSE(reservar_download({}, "x.pdf").ok());
}

// A file a download would replace, reached through a link, is left alone.
TEST(Downloads, LinkNaPastaNaoESeguido) {
    teste::PastaTemporaria pasta;
    const auto downloads = pasta / "Baixados";
    std::filesystem::create_directories(downloads);
    // The link's target lies outside the download folder, so any write through the link would
    // change this text.
    teste::escrever(pasta / "segredo.txt", "nao mexa");
    // The overload with an error code does not throw, which lets the test skip on systems that
    // refuse links.
    std::error_code erro;
    std::filesystem::create_symlink(pasta / "segredo.txt", downloads / "relatorio.txt", erro);
    // Windows makes links only with developer mode or elevation, Wine not at all.
    if (erro) GTEST_SKIP() << "este sistema nao cria links simbolicos aqui: " << erro.message();
    // The link already occupies the name, so the download gets the next free one, as it would
    // beside a regular file.
    auto ao_lado = reservar_download(downloads, "relatorio.txt");
    ASSERT_TRUE(ao_lado.ok());
    EXPECT_EQ(*ao_lado, downloads / "relatorio (1).txt");
    EXPECT_EQ(teste::ler(pasta / "segredo.txt"), "nao mexa");
}

// Fixture for the filter that decides which page messages reach the host. Time is a plain field
// the tests move forward, so the limit on log lines can be checked without waiting.
class Filtro : public ::testing::Test {
protected:
    // Declared before the filter because members are built in order and the filter's clock reads
    // this field.
    std::chrono::steady_clock::time_point agora{};
    FiltroDeMensagens filtro{"conta-a", "https://web.whatsapp.com", [this] { return agora; }};
    const std::string topo = "https://web.whatsapp.com/";
};

TEST_F(Filtro, SoODocumentoPrincipalNaOrigemDoWhatsapp) {
    teste::CapturaDeLog log;
    EXPECT_TRUE(filtro.aceitar({R"({"tipo":"qr"})", true, topo}));
    // The limit itself is still accepted, and the body need not be JSON: the filter looks at the
    // size and the sender, not at the content.
    EXPECT_TRUE(filtro.aceitar({std::string(kTamanhoMaximoDaMensagem, 'x'), true, topo}));
    EXPECT_FALSE(filtro.aceitar({R"({"tipo":"logout"})", false, topo}));  // a frame
    // Two minutes pass before each further rejection, since drops within the same minute would not
    // get a log line of their own.
    agora += std::chrono::minutes(2);
    EXPECT_FALSE(filtro.aceitar({R"({"tipo":"logout"})", true, "https://atacante.exemplo/"}));
    agora += std::chrono::minutes(2);
    EXPECT_FALSE(filtro.aceitar({R"({"tipo":"logout"})", true, ""}));  // no document yet
    agora += std::chrono::minutes(2);
    // One byte over the limit, 1048577, which is also the number expected in the log line.
    EXPECT_FALSE(filtro.aceitar({std::string(kTamanhoMaximoDaMensagem + 1, 'x'), true, topo}));
    // Four rejections, each in its own minute, give four lines; the two accepted messages add
    // none.
    EXPECT_EQ(log.comecando_com("[miru] mensagem da pagina de conta-a descartada: ").size(), 4u);
    EXPECT_TRUE(log.tem("[miru] mensagem da pagina de conta-a descartada: nao veio do documento principal"));
    EXPECT_TRUE(log.tem(
        "[miru] mensagem da pagina de conta-a descartada: documento fora do WhatsApp Web (https://atacante.exemplo)"));
    EXPECT_TRUE(log.tem("[miru] mensagem da pagina de conta-a descartada: maior que 1 MiB (1048577 bytes)"));
}

// A page that floods the host must not flood the log. The first drop is written at once, later
// ones within the minute are only counted, and the next line written carries that count.
TEST_F(Filtro, UmaLinhaPorMinuto) {
    teste::CapturaDeLog log;
    for (int i = 0; i < 500; ++i) filtro.aceitar({"forjada", false, topo});
    // Still inside the minute that began with the first line, so this drop is counted and not
    // written.
    agora += std::chrono::seconds(59);
    filtro.aceitar({"forjada", false, topo});
    EXPECT_EQ(log.linhas().size(), 1u);
    // Exactly 60 seconds after the first line, a new one is due. It reports 500 earlier drops: 499
    // from the loop, whose first was written, plus the one at 59 seconds. The current drop is not
    // in that count.
    agora += std::chrono::seconds(1);
    filtro.aceitar({"forjada", false, topo});
    EXPECT_TRUE(log.tem("[miru] mensagem da pagina de conta-a descartada: nao veio do documento principal "
                        "(e mais 500 desde a ultima linha)"));
}

}  // namespace
}  // namespace miru::webview
