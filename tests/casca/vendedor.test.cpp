// A seller's day with many numbers: the host's keys before the pages, and each number's colour,
// text size and quiet, kept across starts by account id.
#include <gtest/gtest.h>

#include <fstream>

#include "apoio/apoio.h"
#include "apoio/tabela.h"
#include "casca/casca.h"
#include "plataforma/simulada/simulada.h"

namespace miru::casca {
namespace {

using plataforma::PlataformaSimulada;
using plataforma::TeclaPressionada;

TeclaPressionada ctrl(const char* tecla, bool shift = false, const char* rotulo = "a") {
    return {tecla, true, shift, false, rotulo};
}

TEST(AtalhosDoTeclado, QualAcordeEDoHost) {
    using A = AcaoDoAtalho;
    struct Caso {
        TeclaPressionada tecla;
        bool numa_conta;
        std::optional<Atalho> esperado;
    };
    const Caso casos[] = {
        {ctrl("1"), true, Atalho{A::ir_para, 0}},
        {ctrl("8"), false, Atalho{A::ir_para, 7}},
        {ctrl("9"), true, Atalho{A::ultima}},
        {ctrl("Tab"), true, Atalho{A::proxima}},
        {ctrl("PageDown"), true, Atalho{A::proxima}},
        {ctrl("Tab", true), true, Atalho{A::anterior}},
        {ctrl("PageUp"), false, Atalho{A::anterior}},
        {ctrl("N", true), true, Atalho{A::nova}},
        {ctrl("/"), true, Atalho{A::mostrar_atalhos}},
        {{"F1", false, false, false, "a"}, true, Atalho{A::mostrar_atalhos}},
        {ctrl("+"), true, Atalho{A::aumentar_texto}},
        {ctrl("+", true), true, Atalho{A::aumentar_texto}},  // Ctrl+Shift+= is Ctrl+plus
        {ctrl("-"), true, Atalho{A::diminuir_texto}},
        {ctrl("0"), true, Atalho{A::texto_normal}},
        // The app's own page never zooms: those keys stay with it.
        {ctrl("+"), false, std::nullopt},
        {ctrl("0"), false, std::nullopt},
        // WhatsApp Web's own chords are all Ctrl+Alt (AltGr too): never ours.
        {{"N", true, false, true, "a"}, true, std::nullopt},
        {{"/", true, false, true, "a"}, true, std::nullopt},
        {{"1", true, false, true, "a"}, true, std::nullopt},
        {{"Tab", true, true, true, "a"}, true, std::nullopt},
        // Typing, and chords nobody asked for.
        {{"1", false, false, false, "a"}, true, std::nullopt},
        {{"F1", false, true, false, "a"}, true, std::nullopt},
        {ctrl("N"), true, std::nullopt},
        {ctrl("1", true), true, std::nullopt},
        {ctrl("C"), true, std::nullopt},
        {ctrl("V"), true, std::nullopt},
        {ctrl("F"), true, std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(atalho_da_tecla(c.tecla, c.numa_conta), c.esperado)
            << (c.tecla.ctrl ? "Ctrl+" : "") << (c.tecla.alt ? "Alt+" : "") << (c.tecla.shift ? "Shift+" : "")
            << c.tecla.tecla << (c.numa_conta ? " numa conta" : " na casca");
}

TEST(AjustesDoNumeroTeste, ZoomEmPassosDeDezEntre50E200) {
    const std::tuple<int, int, int> casos[] = {{100, 1, 110}, {190, 1, 200}, {200, 1, 200}, {60, -1, 50},
                                               {50, -1, 50},  {100, -3, 70}, {55, 1, 65}};
    for (auto [de, passos, para] : casos) EXPECT_EQ(zoom_com_passo(de, passos), para) << de << " " << passos;
}

class Vendedor : public ::testing::Test {
protected:
    Vendedor() {
        ambiente.definir("MIRU_CLIENTE_URL", "http://localhost:9/wa/");
        EXPECT_TRUE(plataforma.criar_janela({"casca", "MIRU", 1280, 800, 1024, 640}).ok());
        plataforma.ao_teclar([this](const TeclaPressionada& t) { return casca->ao_teclar(t); });
        iniciar();
    }
    // A start of the client over the same data folder.
    void iniciar() {
        casca = std::make_unique<Casca>(plataforma, dados.caminho(), scripts.span());
        casca->definir_relogio([this] { return agora; });
        casca->definir_agendador([this](std::chrono::steady_clock::duration espera, std::function<void()> tarefa) {
            agendados.push_back({espera, std::move(tarefa)});
        });
        comandos = std::make_unique<ComandosDoHost>();
        casca->registrar_comandos(*comandos);
        casca->criar_estado(std::nullopt, std::nullopt, alcas);
    }
    void reiniciar() {
        for (const auto& a : lista()) plataforma.webview_simulada(a["contaId"].get<std::string>())->fechar();
        plataforma.executar_fila();
        iniciar();
    }
    void abrir(std::initializer_list<const char*> contas) {
        for (const char* conta : contas) ASSERT_TRUE(casca->abrir_aba(conta, std::nullopt).ok()) << conta;
        plataforma.executar_fila();
    }
    Resultado<json> comando(const std::string& nome, json args) {
        return comandos->invocar({nome, std::move(args), "casca", "miru://app"});
    }
    json lista() { return *comando("abas_listar", json::object()); }
    json aba(const std::string& conta) {
        for (const auto& a : lista())
            if (a["contaId"] == conta) return a;
        return nullptr;
    }
    std::string ativa() {
        for (const auto& a : lista())
            if (a["ativa"] == true) return a["contaId"];
        return "";
    }
    std::vector<PlataformaSimulada::Evento> eventos(const std::string& nome) {
        std::vector<PlataformaSimulada::Evento> saida;
        for (const auto& e : plataforma.eventos)
            if (e.nome == nome) saida.push_back(e);
        return saida;
    }
    std::shared_ptr<plataforma::WebviewSimulada> pagina(const std::string& conta) {
        return plataforma.webview_simulada(conta);
    }
    void notificar_da_pagina(const std::string& conta) {
        // The views merge a page's notices within a few seconds; these tests' notices stand
        // minutes or hours apart, so the window a notice opened is closed right after it.
        const auto antes = agendados.size();
        pagina(conta)->politica()->notificar({"Cliente Joana", "Oi", {}});
        std::vector<std::function<void()>> janelas;
        for (auto i = antes; i < agendados.size();)
            if (agendados[i].first <= std::chrono::seconds(5)) {
                janelas.push_back(std::move(agendados[i].second));
                agendados.erase(agendados.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        for (auto& fim : janelas) fim();
    }

    teste::Ambiente ambiente;
    teste::PastaTemporaria dados;
    teste::Tabela scripts{{{"/ponte.js", "P"}, {"/wa-js.js", "W"}, {"/despachante.js", "D"}, {"/ligar-eventos.js", "E"}}};
    PlataformaSimulada plataforma;
    canal::AlcasDoCanal alcas = canal::AlcasDoCanal::criar();
    std::unique_ptr<Casca> casca;
    std::unique_ptr<ComandosDoHost> comandos;
    std::int64_t agora = 1'700'000'000'000;
    std::vector<std::pair<std::chrono::steady_clock::duration, std::function<void()>>> agendados;
};

TEST_F(Vendedor, TeclasDeDentroDaContaLevamAoNumeroEAoCampoDeEscrita) {
    abrir({"a", "b", "c"});  // c is active
    struct Caso {
        TeclaPressionada tecla;
        const char* depois;
    };
    const Caso casos[] = {
        {ctrl("1", false, "c"), "a"},    {ctrl("2", false, "a"), "b"},     {ctrl("9", false, "b"), "c"},
        {ctrl("Tab", false, "c"), "a"},  // round the end
        {ctrl("Tab", true, "a"), "c"},   // and back
        {ctrl("PageUp", false, "c"), "b"}, {ctrl("PageDown", false, "b"), "c"},
        {ctrl("3", false, "casca"), "c"},  // from the shell page's own fields too
        {ctrl("1", false, "casca"), "a"},
    };
    for (const auto& c : casos) {
        plataforma.eventos.clear();
        const auto scripts_antes = pagina(c.depois)->scripts_executados().size();
        EXPECT_TRUE(plataforma.teclar(c.tecla)) << c.tecla.tecla << " from " << c.tecla.rotulo;
        EXPECT_EQ(ativa(), c.depois) << c.tecla.tecla << " from " << c.tecla.rotulo;
        EXPECT_TRUE(pagina(c.depois)->visivel());
        // The page goes to the conversation area, which is not a notice's switch.
        auto abrir_conversa = eventos("abas://abrir-conversa");
        ASSERT_EQ(abrir_conversa.size(), 1u);
        EXPECT_EQ(abrir_conversa[0].carga, (json{{"contaId", c.depois}, {"origem", "teclado"}}));
        ASSERT_GT(pagina(c.depois)->scripts_executados().size(), scripts_antes);
        EXPECT_NE(pagina(c.depois)->scripts_executados().back().find("focarEscrita"), std::string::npos);
    }

    // A place with no number, and keys that are not ours: the page gets them, nothing moves.
    plataforma.eventos.clear();
    EXPECT_TRUE(plataforma.teclar(ctrl("5", false, "a"))) << "a browser swallows Ctrl+5 with fewer tabs too";
    EXPECT_EQ(ativa(), "a");
    for (const auto& tecla : {ctrl("C", false, "a"), TeclaPressionada{"N", true, false, true, "a"}})
        EXPECT_FALSE(plataforma.teclar(tecla)) << tecla.tecla;
    EXPECT_TRUE(eventos("abas://abrir-conversa").empty());
}

TEST_F(Vendedor, TeclasSemNumeroAberto) {
    EXPECT_TRUE(plataforma.teclar(ctrl("Tab", false, "casca")));
    EXPECT_TRUE(plataforma.teclar(ctrl("9", false, "casca")));
    EXPECT_TRUE(lista().empty());
    // Ctrl+Shift+N is the "+": a new number, active, and the conversation area shows it.
    EXPECT_TRUE(plataforma.teclar(ctrl("N", true, "casca")));
    plataforma.executar_fila();
    ASSERT_EQ(lista().size(), 1u);
    EXPECT_EQ(ativa(), lista()[0]["contaId"]);
    ASSERT_EQ(eventos("abas://abrir-conversa").size(), 1u);
    EXPECT_EQ(eventos("abas://abrir-conversa")[0].carga["contaId"], lista()[0]["contaId"]);
    // F1 and Ctrl+/ inside an account view: the page opens its dialog.
    EXPECT_TRUE(plataforma.teclar({"F1", false, false, false, lista()[0]["contaId"]}));
    EXPECT_EQ(eventos("abas://atalhos").size(), 1u);
}

TEST_F(Vendedor, TamanhoDoTextoPorNumeroGuardadoParaAProximaPartida) {
    abrir({"a", "b"});
    EXPECT_EQ(aba("a")["zoom"], 100);
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(plataforma.teclar(ctrl("+", false, "a")));
    EXPECT_DOUBLE_EQ(pagina("a")->zoom(), 1.2);
    EXPECT_DOUBLE_EQ(pagina("b")->zoom(), 1.0) << "only the number whose page has the keyboard";
    EXPECT_EQ(aba("a")["zoom"], 120);
    ASSERT_FALSE(eventos("abas://zoom").empty());
    EXPECT_EQ(eventos("abas://zoom").back().carga, (json{{"contaId", "a"}, {"zoom", 120}}));
    for (int i = 0; i < 20; ++i) plataforma.teclar(ctrl("-", false, "b"));
    EXPECT_DOUBLE_EQ(pagina("b")->zoom(), 0.5);
    // The shell page's own keys never zoom anything.
    EXPECT_FALSE(plataforma.teclar(ctrl("+", false, "casca")));
    EXPECT_FALSE(plataforma.teclar(ctrl("0", false, "casca")));
    EXPECT_EQ(aba("a")["zoom"], 120);

    reiniciar();
    abrir({"b", "a"});
    EXPECT_DOUBLE_EQ(pagina("a")->zoom(), 1.2);
    EXPECT_DOUBLE_EQ(pagina("b")->zoom(), 0.5);
    EXPECT_TRUE(plataforma.teclar(ctrl("0", false, "a")));
    EXPECT_DOUBLE_EQ(pagina("a")->zoom(), 1.0);
}

TEST_F(Vendedor, CorDeCadaNumero) {
    abrir({"a", "b", "c"});
    EXPECT_EQ(aba("a")["cor"], 0);
    EXPECT_EQ(aba("b")["cor"], 1);
    EXPECT_EQ(aba("c")["cor"], 2);
    // A closed tab gives its colour back; one that comes back keeps its own.
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "b"}, {"deslogar", false}}).ok());
    abrir({"d"});
    EXPECT_EQ(aba("d")["cor"], 1);
    ASSERT_TRUE(comando("aba_colorir", {{"contaId", "a"}, {"cor", 6}}).ok());
    EXPECT_EQ(aba("a")["cor"], 6);
    abrir({"e"});
    EXPECT_EQ(aba("e")["cor"], 0);
    for (const json& cor : {json(8), json(-1), json(1.5)})
        EXPECT_EQ(comando("aba_colorir", {{"contaId", "a"}, {"cor", cor}}).erro(), "cor invalida") << cor;
    EXPECT_FALSE(comando("aba_colorir", {{"contaId", "a"}, {"cor", "azul"}}).ok());
    // Its notifications carry it where only text is shown.
    notificar_da_pagina("a");
    ASSERT_EQ(plataforma.notificacoes.size(), 1u);
    EXPECT_EQ(plataforma.notificacoes[0].titulo, "🟤 Numero 1: Cliente Joana");

    // Every colour taken: the least used one, the first of them.
    abrir({"f", "g", "h", "i"});
    EXPECT_EQ(aba("i")["cor"], 7);
    abrir({"j", "k"});
    EXPECT_EQ(aba("j")["cor"], 0);
    EXPECT_EQ(aba("k")["cor"], 1) << "0 is taken twice now";

    reiniciar();
    abrir({"a", "b"});
    EXPECT_EQ(aba("a")["cor"], 6);
    EXPECT_EQ(aba("b")["cor"], 1);
}

TEST_F(Vendedor, DeslogarEsqueceOsAjustesDoNumero) {
    abrir({"a", "b"});
    ASSERT_TRUE(comando("aba_colorir", {{"contaId", "a"}, {"cor", 5}}).ok());
    plataforma.teclar(ctrl("+", false, "a"));
    ASSERT_TRUE(comando("aba_silenciar", {{"contaId", "a"}, {"por", "sempre"}}).ok());
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "a"}, {"deslogar", true}}).ok());
    plataforma.executar_fila();
    reiniciar();
    abrir({"a"});
    EXPECT_EQ(aba("a")["cor"], 0);
    EXPECT_EQ(aba("a")["zoom"], 100);
    EXPECT_FALSE(aba("a").contains("silencio"));
    EXPECT_FALSE(pagina("a")->sem_som());
}

TEST_F(Vendedor, NumeroSilenciadoNaoAvisaMasContaEAvisaQueCaiu) {
    abrir({"a", "b"});
    ASSERT_TRUE(comando("aba_silenciar", {{"contaId", "a"}, {"por", "1h"}}).ok());
    EXPECT_EQ(aba("a")["silencio"], (json{{"ate", agora + 3'600'000}}));
    EXPECT_TRUE(pagina("a")->sem_som());
    EXPECT_FALSE(pagina("b")->sem_som());
    notificar_da_pagina("a");
    notificar_da_pagina("b");
    ASSERT_EQ(plataforma.notificacoes.size(), 1u);
    EXPECT_EQ(plataforma.notificacoes[0].titulo, "🟠 Numero 2: Cliente Joana");
    pagina("a")->mudar_titulo("(4) WhatsApp");
    EXPECT_EQ(aba("a")["naoLidas"], 4);
    pagina("a")->postar(R"({"tipo":"logout","dados":null})");
    ASSERT_EQ(plataforma.notificacoes.size(), 2u);
    EXPECT_EQ(plataforma.notificacoes[1].titulo.find("O numero "), 0u) << "a number that drops is always told";

    // The hour is over: the timer gives its sound and notices back.
    ASSERT_FALSE(agendados.empty());
    EXPECT_EQ(agendados.back().first, std::chrono::milliseconds(3'600'000));
    agora += 3'600'000;
    agendados.back().second();
    EXPECT_FALSE(aba("a").contains("silencio"));
    EXPECT_FALSE(pagina("a")->sem_som());
    notificar_da_pagina("a");
    EXPECT_EQ(plataforma.notificacoes.size(), 3u);
}

TEST_F(Vendedor, SilencioAteVoltarOuPorOitoHoras) {
    abrir({"a"});
    ASSERT_TRUE(comando("aba_silenciar", {{"contaId", "a"}, {"por", "sempre"}}).ok());
    EXPECT_EQ(aba("a")["silencio"], (json{{"ate", nullptr}}));
    agora += 1'000'000'000;
    notificar_da_pagina("a");
    EXPECT_TRUE(plataforma.notificacoes.empty());
    ASSERT_TRUE(comando("aba_silenciar", {{"contaId", "a"}, {"por", "nao"}}).ok());
    EXPECT_FALSE(aba("a").contains("silencio"));
    notificar_da_pagina("a");
    EXPECT_EQ(plataforma.notificacoes.size(), 1u);

    ASSERT_TRUE(comando("aba_silenciar", {{"contaId", "a"}, {"por", "8h"}}).ok());
    const auto fim = aba("a")["silencio"]["ate"].get<std::int64_t>();
    EXPECT_EQ(fim, agora + 8 * 3'600'000);
    // Turned back on before the eight hours: that old timer changes nothing later.
    ASSERT_TRUE(comando("aba_silenciar", {{"contaId", "a"}, {"por", "sempre"}}).ok());
    for (auto& [espera, tarefa] : agendados) tarefa();
    EXPECT_EQ(aba("a")["silencio"], (json{{"ate", nullptr}}));
    EXPECT_EQ(comando("aba_silenciar", {{"contaId", "a"}, {"por", "2h"}}).erro(), "silencio invalido: 2h");

    // A quiet that ended while the client was closed is gone at the next start.
    ASSERT_TRUE(comando("aba_silenciar", {{"contaId", "a"}, {"por", "1h"}}).ok());
    reiniciar();
    agora += 2 * 3'600'000;
    abrir({"a"});
    EXPECT_FALSE(aba("a").contains("silencio"));
    EXPECT_FALSE(pagina("a")->sem_som());
}

TEST_F(Vendedor, AjustesEstragadosNaoImpedemAPartida) {
    abrir({"a"});
    ASSERT_TRUE(comando("aba_colorir", {{"contaId", "a"}, {"cor", 3}}).ok());
    reiniciar();
    // Rows written by another version or by hand: what does not read is the default.
    {
        auto banco = armazem::Banco::abrir_na_pasta(dados.caminho());
        ASSERT_TRUE(banco.ok()) << banco.erro();
        ASSERT_TRUE((*banco)->executar("INSERT INTO ajustes_dos_numeros (conta, cor, zoom, silencio_ate) VALUES "
                                       "('b', 99, 5000, 'amanha'), ('c', 'azul', 130, NULL)")
                        .ok());
    }
    reiniciar();
    abrir({"a", "b", "c"});
    EXPECT_EQ(aba("a")["cor"], 3);
    EXPECT_EQ(aba("b")["zoom"], 100);
    EXPECT_FALSE(aba("b").contains("silencio"));
    EXPECT_NE(aba("b")["cor"], 99);
    EXPECT_EQ(aba("c")["zoom"], 130);

    // A store that is not a database: set aside by the store, and the numbers start afresh.
    reiniciar();
    std::ofstream(dados.caminho() / armazem::kArquivoDoArmazem, std::ios::trunc) << "isto nao e um banco";
    std::filesystem::remove(dados.caminho() / (std::string(armazem::kArquivoDoArmazem) + "-wal"));
    iniciar();
    abrir({"a"});
    EXPECT_EQ(aba("a")["cor"], 0);
}

}  // namespace
}  // namespace miru::casca
