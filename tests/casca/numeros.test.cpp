// The numbers at a glance: unread counts from the account pages' titles, the window's title,
// and the notice when a number drops.
#include <gtest/gtest.h>

#include "abas/nome.h"
#include "abas/titulo.h"
#include "apoio/apoio.h"
#include "apoio/tabela.h"
#include "casca/casca.h"
#include "plataforma/simulada/simulada.h"

namespace miru::casca {
namespace {

using plataforma::PlataformaSimulada;

// Accepts a count only when the title starts with digits in parentheses, followed by a space or
// the end of the title. "(007) WhatsApp" gives 7, while "(3)WhatsApp" and a title with a leading
// space give 0. Six digits still count ("(999999)" is 999999) but seven give 0, and a full-width
// digit is not a digit here. Malformed titles give 0, the same result as no unread messages.
TEST(RegraDoTitulo, ContaSoOQueVemNoComecoEntreParenteses) {
    const std::pair<const char*, int> casos[] = {
        {"WhatsApp", 0},         {"(1) WhatsApp", 1},      {"(120) WhatsApp", 120},
        {"(3) Fulano", 3},       {"(3)", 3},               {"(007) WhatsApp", 7},
        {"(0) WhatsApp", 0},     {"", 0},                  {"(abc) WhatsApp", 0},
        {"(-1) WhatsApp", 0},    {"() WhatsApp", 0},       {"(3)WhatsApp", 0},
        {" (3) WhatsApp", 0},    {"WhatsApp (3)", 0},      {"(3 WhatsApp", 0},
        {"(1234567) WhatsApp", 0}, {"(999999) WhatsApp", 999999}, {"(３) WhatsApp", 0},
    };
    for (const auto& [titulo, esperado] : casos) EXPECT_EQ(abas::nao_lidas_do_titulo(titulo), esperado) << titulo;
}

// Sets only the three fields the name is built from. An empty numero stands for a tab whose number
// is not known yet.
abas::Aba aba_de_teste(const char* conta, const char* apelido, const char* numero = "") {
    abas::Aba a;
    a.conta_id = conta;
    a.apelido = apelido;
    a.numero = numero;
    return a;
}

// A nickname equal to the account id, or made only of spaces, does not count as one of its own, so
// the number is tried next and then the position. Numbers starting with 55 are grouped by length:
// 13 digits split as 2+2+5+4 ("+55 11 98765-4321") and 12 as 2+2+4+4 ("+55 11 3333-4444"). The
// other number, 14155550100, only gains a plus sign.
TEST(NomeParaMostrar, ApelidoProprioDepoisONumeroDepoisAPosicao) {
    struct Caso {
        abas::Aba aba;
        std::size_t posicao;
        const char* esperado;
    };
    const Caso casos[] = {
        {aba_de_teste("8e090562-e1b7", "8e090562-e1b7"), 2, "Numero 2"},
        {aba_de_teste("8e090562-e1b7", "8e090562-e1b7", "5511987654321"), 2, "+55 11 98765-4321"},
        {aba_de_teste("c", "c", "551133334444"), 1, "+55 11 3333-4444"},
        {aba_de_teste("c", "c", "14155550100"), 1, "+14155550100"},
        {aba_de_teste("c", "Loja Centro", "5511987654321"), 1, "Loja Centro"},
        {aba_de_teste("c", "   "), 3, "Numero 3"},
    };
    for (const auto& c : casos) EXPECT_EQ(abas::nome_para_mostrar(c.aba, c.posicao), c.esperado) << c.aba.apelido;
}

// Drives the shell against a simulated platform. Member order matters: casca is built from
// plataforma, dados and scripts, so they must be declared before it, and they are destroyed after
// it.
class Numeros : public ::testing::Test {
protected:
    Numeros() {
        ambiente.definir("MIRU_CLIENTE_URL", "http://localhost:9/wa/");
        EXPECT_TRUE(plataforma.criar_janela({"casca", "MIRU", 1280, 800, 1024, 640}).ok());
        casca.registrar_comandos(comandos);
        casca.criar_estado(std::nullopt, std::nullopt, alcas);
        casca.ao_resumir([this](const Resumo& r) { resumos.push_back(r); });
    }
    // An ASSERT that fails here returns from this helper only, so the calling test still runs on.
    // Running the queue after the loop lets the work queued by opening finish before a test
    // reaches for the pages. The last account given ends up as the active tab.
    void abrir(std::initializer_list<const char*> contas) {
        for (const char* conta : contas) ASSERT_TRUE(casca.abrir_aba(conta, std::nullopt).ok()) << conta;
        plataforma.executar_fila();
    }
    std::shared_ptr<plataforma::WebviewSimulada> pagina(const char* conta) {
        return plataforma.webview_simulada(conta);
    }
    // Each payload is the list of tabs as announced, oldest first. Tests compare sizes against a
    // count taken beforehand, because opening tabs may already have announced something.
    std::vector<json> anuncios() {
        std::vector<json> saida;
        for (const auto& e : plataforma.eventos)
            if (e.nome == "abas://atualizadas") saida.push_back(e.carga);
        return saida;
    }
    // Reads the tab through the same command the interface would call, not from internal state. An
    // account that is not listed gives a JSON null, so comparing one of its fields with a value
    // fails the test instead of throwing.
    json aba(const std::string& conta) {
        const json lista = *comandos.invocar({"abas_listar", json::object(), "casca", "miru://app"});
        for (const auto& a : lista)
            if (a["contaId"] == conta) return a;
        return nullptr;
    }
    std::string titulo_da_janela() { return plataforma.janela_simulada("casca")->titulo(); }

    teste::Ambiente ambiente;
    teste::PastaTemporaria dados;
    teste::Tabela scripts{{{"/ponte.js", "P"}, {"/wa-js.js", "W"}, {"/despachante.js", "D"}, {"/ligar-eventos.js", "E"}}};
    PlataformaSimulada plataforma;
    ComandosDoHost comandos;
    canal::AlcasDoCanal alcas = canal::AlcasDoCanal::criar();
    Casca casca{plataforma, dados.caminho(), scripts.span()};
    std::vector<Resumo> resumos;
};

// Four changes make four announcements after antes: a goes to 2, b to 120, a to 0 and b to 0.
// Titles that leave the count as it was add none. The window's title carries the sum over the open
// tabs, 2 + 120 = 122, and loses its parentheses when the sum is 0.
TEST_F(Numeros, NaoLidasAnunciadasSoQuandoMudam) {
    abrir({"a", "b"});
    const auto antes = anuncios().size();
    EXPECT_EQ(aba("a")["naoLidas"], 0) << "0 until the page's title says otherwise";

    pagina("a")->mudar_titulo("(2) WhatsApp");
    ASSERT_EQ(anuncios().size(), antes + 1);
    EXPECT_EQ(anuncios().back()[0]["naoLidas"], 2);
    EXPECT_EQ(titulo_da_janela(), "MIRU (2)");

    // The same count in other words, or a title of another tab that is not open: nothing new.
    pagina("a")->mudar_titulo("(2) Fulano");
    pagina("a")->mudar_titulo("(2) WhatsApp");
    // Called directly because account x has no simulated page to change the title of.
    casca.ao_titulo_da_conta("x", "(9) WhatsApp");
    EXPECT_EQ(anuncios().size(), antes + 1);

    pagina("b")->mudar_titulo("(120) WhatsApp");
    EXPECT_EQ(titulo_da_janela(), "MIRU (122)");
    ASSERT_FALSE(resumos.empty());
    EXPECT_EQ(resumos.back().nao_lidas, 122);
    EXPECT_EQ(resumos.back().linhas.at(1).nao_lidas, 120);

    pagina("a")->mudar_titulo("WhatsApp");
    // The 5 is not at the start of the title, so b's count drops from 120 to 0.
    pagina("b")->mudar_titulo("texto qualquer (5)");
    EXPECT_EQ(anuncios().size(), antes + 4);
    EXPECT_EQ(titulo_da_janela(), "MIRU");

    // A closed tab's page says nothing more.
    pagina("b")->mudar_titulo("(4) WhatsApp");
    ASSERT_TRUE(comandos.invocar({"aba_remover", {{"contaId", "b"}, {"deslogar", false}}, "casca", "miru://app"}).ok());
    // Counted again after closing, so whatever the closing itself announced is not mistaken for a
    // reaction to the late title.
    const auto depois = anuncios().size();
    casca.ao_titulo_da_conta("b", "(8) WhatsApp");
    EXPECT_EQ(anuncios().size(), depois);
    // b had 4 unread when it closed, so this also shows that a closed tab leaves the sum.
    EXPECT_EQ(titulo_da_janela(), "MIRU");
}

// A motivo_saida message only records why; the notice comes with the logout that follows. The
// reason account_locked picks the blocking text, and another reason or none picks the
// ended-session text. A second logout while already down is silent, but coming back through qr and
// pronta lets the next fall notify again.
TEST_F(Numeros, QuedaAvisaUmaVezComOMotivoEmPalavras) {
    struct Caso {
        const char* nome;
        std::vector<const char*> eventos;
        std::vector<std::pair<std::string, std::string>> avisos;  // title, body
    };
    const std::string sessao = "O WhatsApp encerrou a sessao neste computador";
    const std::string bloqueio = "O WhatsApp bloqueou este numero";
    const char* pronta = R"({"tipo":"pronta","dados":"5511987654321"})";
    const char* logout = R"({"tipo":"logout","dados":null})";
    const char* banida = R"({"tipo":"motivo_saida","dados":"account_locked"})";
    const char* outro_motivo = R"({"tipo":"motivo_saida","dados":"user_initiated"})";
    const char* qr = R"({"tipo":"qr","dados":"2@x"})";
    const Caso casos[] = {
        {"sessao encerrada", {pronta, logout}, {{"O numero +55 11 98765-4321 saiu do ar", sessao}}},
        {"banida", {pronta, banida, logout}, {{"O numero +55 11 98765-4321 saiu do ar", bloqueio}}},
        {"outro motivo", {pronta, outro_motivo, logout}, {{"O numero +55 11 98765-4321 saiu do ar", sessao}}},
        {"sem numero ainda", {qr, logout}, {{"O numero Numero 1 saiu do ar", sessao}}},
        {"duas quedas seguidas", {pronta, logout, logout}, {{"O numero +55 11 98765-4321 saiu do ar", sessao}}},
        {"volta sem aviso", {pronta, logout, qr, pronta}, {{"O numero +55 11 98765-4321 saiu do ar", sessao}}},
        {"cai de novo", {pronta, logout, qr, pronta, banida, logout},
         {{"O numero +55 11 98765-4321 saiu do ar", sessao}, {"O numero +55 11 98765-4321 saiu do ar", bloqueio}}},
        {"so no ar", {qr, pronta}, {}},
    };
    int n = 0;
    for (const auto& c : casos) {
        // A fresh account per case keeps a number or reason learned in one case from reaching the
        // next.
        const std::string conta = "conta-" + std::to_string(++n);
        ASSERT_TRUE(casca.abrir_aba(conta, std::nullopt).ok());
        plataforma.executar_fila();
        // Cleared after opening, so the comparison below sees only what this case's messages
        // caused.
        plataforma.notificacoes.clear();
        for (const char* e : c.eventos) pagina(conta.c_str())->postar(e);
        std::vector<std::pair<std::string, std::string>> vistos;
        for (const auto& aviso : plataforma.notificacoes) vistos.emplace_back(aviso.titulo, aviso.corpo);
        EXPECT_EQ(vistos, c.avisos) << c.nome;
        // Closing frees the opening number for the next case. The case without a number is fourth
        // in the table yet expects "Numero 1", which holds only if the earlier tabs are gone.
        ASSERT_TRUE(comandos.invocar({"aba_remover", {{"contaId", conta}, {"deslogar", false}}, "casca", "miru://app"}).ok());
        plataforma.executar_fila();
    }
}

TEST_F(Numeros, NumeroDeAberturaDadoAoAbrirEOMesmoNoAvisoDepoisDeMexerNasAbas) {
    // x and y open as 1 and 2; x closes, so y stands first but stays 2; z takes the free 1.
    abrir({"x", "y"});
    ASSERT_TRUE(comandos.invocar({"aba_remover", {{"contaId", "x"}, {"deslogar", false}}, "casca", "miru://app"}).ok());
    abrir({"z"});
    plataforma.executar_fila();
    EXPECT_EQ(aba("y")["numeroDeAbertura"], 2);
    EXPECT_EQ(aba("z")["numeroDeAbertura"], 1);
    plataforma.notificacoes.clear();
    pagina("y")->postar(R"({"tipo":"qr","dados":"2@x"})");
    // No pronta was posted, so the name falls back to the opening number: 2, although y is now
    // first among the tabs that stayed open.
    pagina("y")->postar(R"({"tipo":"logout","dados":null})");
    ASSERT_EQ(plataforma.notificacoes.size(), 1u);
    EXPECT_EQ(plataforma.notificacoes[0].titulo, "O numero Numero 2 saiu do ar");
}

// The number outlives a fall and a new QR, while the reason lasts only until the page asks for a
// QR again. Both keys are absent from the listing, not empty, when there is nothing to tell.
TEST_F(Numeros, RegistroDaAbaGuardaNumeroEMotivoEnquantoForaDoAr) {
    ASSERT_TRUE(casca.abrir_aba("loja", std::string("Loja Centro")).ok());
    plataforma.executar_fila();
    auto wv = pagina("loja");
    EXPECT_FALSE(aba("loja").contains("numero"));
    wv->postar(R"({"tipo":"pronta","dados":"5511987654321"})");
    EXPECT_EQ(aba("loja")["numero"], "+5511987654321");
    wv->postar(R"({"tipo":"motivo_saida","dados":"account_locked"})");
    wv->postar(R"({"tipo":"logout","dados":null})");
    EXPECT_EQ(aba("loja")["motivoSaida"], "BANIDO");
    ASSERT_EQ(plataforma.notificacoes.size(), 1u);
    EXPECT_EQ(plataforma.notificacoes[0].titulo, "O numero Loja Centro saiu do ar") << "a nickname wins";
    wv->postar(R"({"tipo":"qr","dados":"2@x"})");
    EXPECT_FALSE(aba("loja").contains("motivoSaida"));
    // What the page calls its number must be digits: anything else is not kept.
    for (const char* estranho : {R"({"tipo":"pronta","dados":"55 11<b>"})", R"({"tipo":"pronta","dados":55})"}) {
        wv->postar(R"({"tipo":"qr","dados":"2@y"})");
        wv->postar(estranho);
        // Checks that the earlier number stays in place rather than being erased. The second odd
        // message carries a JSON number instead of a string, and that is not kept either.
        EXPECT_EQ(aba("loja")["numero"], "+5511987654321") << estranho;
    }
}

TEST_F(Numeros, CliqueNoAvisoLevaAAbaQueCaiu) {
    abrir({"a", "b"});  // b is active
    pagina("a")->postar(R"({"tipo":"logout","dados":null})");
    ASSERT_EQ(plataforma.notificacoes.size(), 1u);
    auto janela = plataforma.janela_simulada("casca");
    // Compared as a difference, since opening the window and tabs may already have given it focus.
    const int focos = janela->focos();
    plataforma.eventos.clear();

    plataforma.notificacoes[0].ao_clicar();
    EXPECT_EQ(aba("a")["ativa"], true);
    EXPECT_TRUE(janela->visivel());
    EXPECT_EQ(janela->focos(), focos + 1);
    EXPECT_TRUE(pagina("a")->visivel());
    EXPECT_FALSE(pagina("b")->visivel());
    ASSERT_FALSE(plataforma.eventos.empty());
    // The request to open the conversation must be the last event, after any announcement caused
    // by switching tabs.
    EXPECT_EQ(plataforma.eventos.back().nome, "abas://abrir-conversa");
    EXPECT_EQ(plataforma.eventos.back().carga, (json{{"contaId", "a"}, {"origem", "aviso"}}));

    // A tab closed before the click: the window comes forward, nothing else.
    pagina("b")->postar(R"({"tipo":"logout","dados":null})");
    ASSERT_TRUE(comandos.invocar({"aba_remover", {{"contaId", "b"}, {"deslogar", false}}, "casca", "miru://app"}).ok());
    plataforma.eventos.clear();
    // The notice outlives its tab, so the click has to cope with an account that is no longer
    // open; a stays active and no event goes out.
    plataforma.notificacoes.back().ao_clicar();
    EXPECT_TRUE(plataforma.eventos.empty());
    EXPECT_EQ(aba("a")["ativa"], true);
}

// The totals are filled in by hand: 5 is 1 + 0 + 4 from the rows, and one row is no_ar. An empty
// summary gives the bare name in both texts, and a row with no unread messages drops that part of
// its line.
TEST(ResumoDosNumeros, Textos) {
    Resumo vazio;
    EXPECT_EQ(titulo_da_janela(vazio), "MIRU");
    EXPECT_EQ(dica_da_bandeja(vazio), "MIRU");
    Resumo r;
    r.linhas = {{"a", "Loja Centro", abas::EstadoAba::no_ar, 1, 0}, {"b", "Numero 2", abas::EstadoAba::caiu, 0, 4},
                {"c", "+55 11 3333-4444", abas::EstadoAba::pedindo_qr, 4, 7}};
    r.nao_lidas = 5;
    r.no_ar = 1;
    EXPECT_EQ(titulo_da_janela(r), "MIRU (5)");
    EXPECT_EQ(dica_da_bandeja(r), "MIRU — 5 mensagens nao lidas · 1 de 3 numeros no ar");
    EXPECT_EQ(texto_da_linha(r.linhas[0]), "🔴 Loja Centro — No ar · 1 nao lida");
    EXPECT_EQ(texto_da_linha(r.linhas[1]), "🔵 Numero 2 — Fora do ar");
    EXPECT_EQ(texto_da_linha(r.linhas[2]), "⚫ +55 11 3333-4444 — Aguardando leitura do QR · 4 nao lidas");
    Resumo um;
    um.linhas = {{"a", "Loja", abas::EstadoAba::no_ar, 1}};
    um.nao_lidas = 1;
    um.no_ar = 1;
    EXPECT_EQ(dica_da_bandeja(um), "MIRU — 1 mensagem nao lida · 1 de 1 numero no ar");
    // The row still says 1, yet the hint says none: the unread total comes from this field and is
    // not summed again from the rows.
    um.nao_lidas = 0;
    EXPECT_EQ(dica_da_bandeja(um), "MIRU — nenhuma mensagem nao lida · 1 de 1 numero no ar");
}

}  // namespace
}  // namespace miru::casca
