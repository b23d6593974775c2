#include "casca/casca.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "apoio/tabela.h"
#include "canal/fila_de_saida.h"
#include "casca/pasta_da_conta.h"
#include "casca/perfis_a_apagar.h"
#include "canal/roteamento.h"
#include "webview/origem.h"
#include "webview/recuperacao.h"
#include "webview/politica.h"
#include "plataforma/simulada/simulada.h"

namespace miru::casca {
namespace {

using plataforma::PlataformaSimulada;
using plataforma::Retangulo;

// Static because each `Casca` is built from a span of this table, which must outlive it. The short
// bodies make the order and wrapping of the injected script easy to read in
// LigacaoDaWebviewDaConta.
const teste::Tabela& scripts() {
    static const teste::Tabela t({{"/ponte.js", "PONTE"},
                                  {"/wa-js.js", "WAJS"},
                                  {"/despachante.js", "DESPACHANTE"},
                                  {"/ligar-eventos.js", "EVENTOS"}});
    return t;
}

class CascaTeste : public ::testing::Test {
protected:
    // Stops short of `criar_estado`, so ComandosAntesDaCasca can see the shell before it has any
    // state. The address is read from the environment when a tab is opened, not here:
    // SemJanelaDaCascaOuUrlInvalida changes it later and the next opening notices.
    CascaTeste() {
        ambiente.definir("MIRU_CLIENTE_URL", "http://localhost:9/wa/");
        EXPECT_TRUE(plataforma.criar_janela({"casca", "MIRU", 1280, 800, 1024, 640}).ok());
        casca.registrar_comandos(comandos);
    }

    void abrir_casca(std::optional<plataforma::CredenciaisBasicas> credenciais = std::nullopt) {
        casca.criar_estado(std::nullopt, std::move(credenciais), alcas);
    }
    Resultado<json> comando(const std::string& nome, json args = json::object()) {
        return comandos.invocar({nome, std::move(args), "casca", "miru://app"});
    }
    json lista() { return *comando("abas_listar"); }
    std::vector<std::string> ids() {
        std::vector<std::string> saida;
        for (const auto& aba : lista()) saida.push_back(aba["contaId"]);
        return saida;
    }
    std::optional<std::string> ativa() {
        for (const auto& aba : lista())
            if (aba["ativa"]) return aba["contaId"].get<std::string>();
        return std::nullopt;
    }
    void abrir(std::initializer_list<const char*> contas) {
        for (const char* conta : contas) ASSERT_TRUE(casca.abrir_aba(conta, std::nullopt).ok()) << conta;
        plataforma.executar_fila();
    }
    std::size_t anuncios() {
        std::size_t n = 0;
        for (const auto& e : plataforma.eventos) n += e.nome == "abas://atualizadas";
        return n;
    }
    const json& ultimo_anuncio() {
        for (auto it = plataforma.eventos.rbegin(); it != plataforma.eventos.rend(); ++it)
            if (it->nome == "abas://atualizadas") return it->carga;
        throw std::logic_error("nenhum anuncio");
    }
    std::size_t difundidas_de(const std::string& texto) {
        std::size_t n = 0;
        for (const auto& e : plataforma.eventos) n += e.nome == "miru://whatsapp" && e.carga == texto;
        return n;
    }
    std::vector<std::string> fila() {
        std::vector<std::string> textos;
        while (auto t = alcas.fila_de_saida->tirar()) textos.push_back(*t);
        return textos;
    }

    // The order of these members matters. `casca` is last because its initialiser uses
    // `plataforma` and `dados`; destruction runs in reverse, so it goes away while both still
    // exist.
    teste::Ambiente ambiente;
    teste::PastaTemporaria dados;
    PlataformaSimulada plataforma;
    ComandosDoHost comandos;
    canal::AlcasDoCanal alcas = canal::AlcasDoCanal::criar();
    Casca casca{plataforma, dados.caminho(), scripts().span()};
};

TEST_F(CascaTeste, ComandosAntesDaCasca) {
    const std::pair<const char*, json> casos[] = {
        {"abas_listar", json::object()},
        {"aba_ativar", {{"contaId", "a"}}},
        {"aba_apelidar", {{"contaId", "a"}, {"apelido", "x"}}},
        {"aba_reordenar", {{"ordem", json::array()}}},
        {"casca_definir_area_conversa", {{"x", 0}, {"y", 0}, {"largura", 0}, {"altura", 0}}},
    };
    // These commands need the tab state, so each fails with the same text, even where the
    // arguments are well formed.
    for (const auto& [nome, args] : casos) {
        auto r = comando(nome, args);
        ASSERT_FALSE(r.ok()) << nome;
        EXPECT_EQ(r.erro(), "casca nao iniciada") << nome;
    }
    // Removing differs from the commands above: without state there is nothing to remove, and that
    // counts as success. Opening a tab also reports success, but creates no webview.
    EXPECT_TRUE(comando("aba_remover", {{"contaId", "a"}, {"deslogar", false}}).ok());
    EXPECT_TRUE(casca.abrir_aba("a", std::nullopt).ok());  // nothing happens
    EXPECT_FALSE(plataforma.webview("a"));
}

// Each command's argument shape (every argument appears in a row): the first missing or mistyped
// argument is refused in its own words before the command runs (nothing created, nothing
// announced), with or without the shell.
TEST_F(CascaTeste, ArgumentosAusentesOuDeTipoErradoSaoRecusados) {
    struct Caso {
        const char* comando;
        json argumentos;
        const char* erro;
    };
    const Caso casos[] = {
        {"aba_ativar", json::object(), "argumento ausente: contaId"},
        {"aba_ativar", {{"contaId", 5}}, "argumento contaId precisa ser texto"},
        {"aba_abrir_conversa", {{"conversaId", "1@c.us"}}, "argumento ausente: contaId"},
        {"aba_abrir_conversa", {{"contaId", "a"}}, "argumento ausente: conversaId"},
        {"aba_abrir_conversa", {{"contaId", "a"}, {"conversaId", 1}}, "argumento conversaId precisa ser texto"},
        {"aba_abrir", {{"contaId", "a"}}, "argumento ausente: apelido"},
        {"aba_abrir", {{"contaId", nullptr}, {"apelido", "x"}}, "argumento contaId precisa ser texto"},
        {"aba_remover", {{"contaId", "a"}}, "argumento ausente: deslogar"},
        {"aba_remover", {{"contaId", "a"}, {"deslogar", "sim"}}, "argumento deslogar precisa ser booleano"},
        {"aba_remover", {{"contaId", 1}, {"deslogar", "sim"}}, "argumento contaId precisa ser texto"},
        {"aba_recarregar", {{"contaId", true}}, "argumento contaId precisa ser texto"},
        {"aba_recarregar", json::object(), "argumento ausente: contaId"},
        {"aba_apelidar", {{"contaId", "a"}}, "argumento ausente: apelido"},
        {"aba_apelidar", {{"apelido", "x"}}, "argumento ausente: contaId"},
        {"aba_apelidar", {{"contaId", "a"}, {"apelido", 3}}, "argumento apelido precisa ser texto"},
        {"aba_colorir", {{"contaId", "a"}}, "argumento ausente: cor"},
        {"aba_colorir", {{"contaId", 2}, {"cor", 1}}, "argumento contaId precisa ser texto"},
        {"aba_colorir", {{"contaId", "a"}, {"cor", "1"}}, "argumento cor precisa ser numero"},
        {"aba_silenciar", {{"por", "1h"}}, "argumento ausente: contaId"},
        {"aba_silenciar", {{"contaId", "a"}, {"por", 1}}, "argumento por precisa ser texto"},
        {"aba_reordenar", json::object(), "argumento ausente: ordem"},
        {"aba_reordenar", {{"ordem", "a"}}, "argumento ordem precisa ser lista de textos"},
        {"aba_reordenar", {{"ordem", {"a", 1}}}, "argumento ordem precisa ser lista de textos"},
        {"casca_definir_area_conversa", {{"x", 0}, {"y", "0"}, {"largura", 0}, {"altura", 0}},
         "argumento y precisa ser numero"},
        {"casca_definir_area_conversa", {{"x", 0}, {"y", 0}, {"largura", 0}}, "argumento ausente: altura"},
        {"casca_definir_area_conversa", {{"y", 0}, {"largura", 0}, {"altura", 0}}, "argumento ausente: x"},
        {"casca_definir_area_conversa", {{"x", 0}, {"y", 0}, {"largura", false}, {"altura", 0}},
         "argumento largura precisa ser numero"},
        // The value checks that follow the shape.
        {"aba_abrir", {{"contaId", ""}, {"apelido", "x"}}, "contaId vazio"},
        {"aba_abrir_conversa", {{"contaId", "a"}, {"conversaId", "a@c.us"}}, "conversaId invalido"},
        {"aba_colorir", {{"contaId", "a"}, {"cor", 1.5}}, "cor invalida"},
        {"aba_silenciar", {{"contaId", "a"}, {"por", "2h"}}, "silencio invalido: 2h"},
    };
    for (const bool com_casca : {false, true}) {
        if (com_casca) abrir_casca();
        const auto chamadas = plataforma.chamadas.size();
        for (const auto& caso : casos) {
            auto r = comando(caso.comando, caso.argumentos);
            ASSERT_FALSE(r.ok()) << caso.comando << " " << caso.argumentos;
            EXPECT_EQ(r.erro(), caso.erro) << caso.comando << " " << caso.argumentos;
        }
        EXPECT_EQ(plataforma.chamadas.size(), chamadas);
        EXPECT_EQ(anuncios(), 0u);
    }
}

TEST_F(CascaTeste, AbrirCriaWebviewComPerfilProprioEAtiva) {
    abrir_casca();
    ASSERT_TRUE(casca.abrir_aba("5511 9", std::string("Loja")).ok());
    auto wv = plataforma.webview_simulada("5511 9");
    ASSERT_TRUE(wv);
    EXPECT_EQ(wv->opcoes().url, "http://localhost:9/wa/");
    EXPECT_EQ(wv->opcoes().pasta_de_perfil, dados.caminho() / "sessoes" / "5511_209");
    EXPECT_EQ(wv->opcoes().retangulo, (Retangulo{240, 48, 1040, 752}));
    EXPECT_FALSE(wv->opcoes().segue_a_janela);
    EXPECT_EQ(lista(), json::parse(R"([{"contaId":"5511 9","apelido":"Loja","estado":"conectando","ativa":true,"naoLidas":0,"numeroDeAbertura":1,"cor":0,"zoom":100}])"));
    EXPECT_EQ(ultimo_anuncio(), lista());

    // Opening it again only activates it: no second webview, the nickname kept.
    ASSERT_TRUE(casca.abrir_aba("b", std::nullopt).ok());
    const auto criadas = std::count(plataforma.chamadas.begin(), plataforma.chamadas.end(), "criar_webview 5511 9");
    ASSERT_TRUE(casca.abrir_aba("5511 9", std::string("Outro")).ok());
    EXPECT_EQ(std::count(plataforma.chamadas.begin(), plataforma.chamadas.end(), "criar_webview 5511 9"), criadas);
    EXPECT_EQ(lista()[0]["apelido"], "Loja");
    EXPECT_EQ(ativa(), "5511 9");
}

TEST_F(CascaTeste, AdicionarUsaUmUuidComoIdEApelido) {
    abrir_casca();
    ASSERT_TRUE(comando("aba_adicionar").ok());
    ASSERT_TRUE(comando("aba_adicionar").ok());
    auto l = lista();
    ASSERT_EQ(l.size(), 2u);
    // The shape of a random (version 4) UUID: the third group starts with 4 and the fourth with 8,
    // 9, a or b, in lower-case hexadecimal.
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    for (const auto& aba : l) {
        EXPECT_TRUE(std::regex_match(aba["contaId"].get<std::string>(), uuid)) << aba;
        // A nickname equal to the id means that nobody has chosen one yet.
        // `abas::nome_para_mostrar` relies on this equality to fall back to the phone number or
        // the position.
        EXPECT_EQ(aba["apelido"], aba["contaId"]);
    }
    EXPECT_NE(l[0]["contaId"], l[1]["contaId"]);
    EXPECT_EQ(ativa(), l[1]["contaId"].get<std::string>());  // the new tab is the active one
}

TEST_F(CascaTeste, AbrirPeloIdDoBackendComOApelidoDadoEDepoisSoAtiva) {
    abrir_casca();
    ASSERT_TRUE(comando("aba_abrir", {{"contaId", "conta-02"}, {"apelido", "Vendas 2"}}).ok());
    ASSERT_TRUE(comando("aba_adicionar").ok());
    ASSERT_TRUE(comando("aba_abrir", {{"contaId", "conta-02"}, {"apelido", "Outro"}}).ok());
    EXPECT_EQ(lista()[0]["apelido"], "Vendas 2");
    EXPECT_EQ(ativa(), "conta-02");
    EXPECT_EQ(std::count(plataforma.chamadas.begin(), plataforma.chamadas.end(), "criar_webview conta-02"), 1);
    EXPECT_FALSE(comando("aba_abrir", {{"contaId", ""}, {"apelido", "x"}}).ok());
}

TEST_F(CascaTeste, RemoverAAtivaAtivaAPrimeira) {
    abrir_casca();
    abrir({"a", "b", "x"});
    // Opening left "x" active, so "b" is activated first: the removal must hit the active tab for
    // a replacement to be chosen.
    ASSERT_TRUE(comando("aba_ativar", {{"contaId", "b"}}).ok());
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "b"}, {"deslogar", false}}).ok());
    EXPECT_EQ(ids(), (std::vector<std::string>{"a", "x"}));
    EXPECT_EQ(ativa(), "a");  // the first tab, not a neighbour
    EXPECT_FALSE(plataforma.webview("b"));
    EXPECT_EQ(ultimo_anuncio(), lista());

    // Removes the remaining tabs one by one. After the last there is no tab to activate, and the
    // announcement must carry an empty array rather than be skipped, or the shell page would go on
    // showing a closed tab.
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "a"}, {"deslogar", false}}).ok());
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "x"}, {"deslogar", false}}).ok());
    EXPECT_EQ(ativa(), std::nullopt);
    EXPECT_EQ(ultimo_anuncio(), json::array());
}

TEST_F(CascaTeste, RemoverComDeslogarApagaOPerfil) {
    abrir_casca();
    abrir({"a.b"});
    const auto pasta = dados.caminho() / "sessoes" / "a_2Eb";
    teste::escrever(pasta / "dados" / "cookies.sqlite", "x");
    teste::CapturaDeLog log;
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "a.b"}, {"deslogar", true}}).ok());
    plataforma.executar_fila();
    EXPECT_FALSE(std::filesystem::exists(pasta));

    // An open tab whose profile was never written: the attempt is logged, the command succeeds.
    abrir({"vazia"});
    const auto antes = anuncios();
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "vazia"}, {"deslogar", true}}).ok());
    plataforma.executar_fila();
    EXPECT_EQ(anuncios(), antes + 1);
    EXPECT_EQ(log.comecando_com("[miru][casca] nao apaguei a pasta de " +
                                (dados.caminho() / "sessoes" / "vazia").string() + ": ").size(), 1u);
}

// A browser keeps its profile's files for a while after its view closed: the folder goes only once
// the view says they are free; a run that ends before that leaves the deletion owed, and the next
// start (or the number opened again) deletes it before anything uses it.
TEST_F(CascaTeste, DeslogarApagaQuandoONavegadorSoltaOPerfilOuNoProximoInicio) {
    plataforma.perfis_presos = true;
    abrir_casca();
    abrir({"a", "b"});
    const auto sessoes = dados.caminho() / "sessoes";
    teste::escrever(sessoes / "a" / "login", "sessao do whatsapp");
    teste::escrever(sessoes / "b" / "login", "sessao do whatsapp");
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "a"}, {"deslogar", true}}).ok());
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "b"}, {"deslogar", true}}).ok());
    plataforma.executar_fila();
    EXPECT_TRUE(plataforma.webview("a") == nullptr || plataforma.webview("a")->fechada());
    EXPECT_TRUE(std::filesystem::exists(sessoes / "a" / "login"));  // still held
    ASSERT_EQ(plataforma.liberacoes_pendentes.size(), 2u);
    // "a" is let go in this run; "b" never is (the client ended first).
    auto liberar_a = std::move(plataforma.liberacoes_pendentes.front());
    plataforma.liberacoes_pendentes.clear();
    liberar_a();
    EXPECT_FALSE(std::filesystem::exists(sessoes / "a"));
    EXPECT_TRUE(std::filesystem::exists(sessoes / "b" / "login"));
    EXPECT_EQ(teste::ler(dados.caminho() / "perfis-a-apagar"), (sessoes / "b").string() + "\n");

    // The next start: nothing of "b"'s login is left, before any tab opens.
    PlataformaSimulada outra;
    Casca seguinte(outra, dados.caminho(), scripts().span());
    seguinte.criar_estado(std::nullopt, std::nullopt, alcas);
    EXPECT_FALSE(std::filesystem::exists(sessoes / "b"));
    EXPECT_EQ(teste::ler(dados.caminho() / "perfis-a-apagar"), "");
}

// The number removed with its login and opened again at once: the old view's browser lets go of
// the folder later, after the new login was made in it, and that login stays.
TEST_F(CascaTeste, LiberacaoAtrasadaNaoApagaOLoginNovo) {
    plataforma.perfis_presos = true;
    abrir_casca();
    abrir({"a"});
    const auto perfil = dados.caminho() / "sessoes" / "a";
    teste::escrever(perfil / "login", "velho");
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "a"}, {"deslogar", true}}).ok());
    plataforma.executar_fila();
    abrir({"a"});  // this platform deletes a held folder: the old login is gone already
    ASSERT_FALSE(std::filesystem::exists(perfil / "login"));
    teste::escrever(perfil / "login", "novo");
    plataforma.liberar_perfis();
    plataforma.executar_fila();
    EXPECT_EQ(teste::ler(perfil / "login"), "novo");

}

// The profiles live in the machine's own folder; an earlier version's, in the data folder, move
// there once, their owed deletions with them; the token and the device id stay where they are.
TEST_F(CascaTeste, PerfisNaPastaLocalMovidosUmaVez) {
    teste::PastaTemporaria local;
    const auto antigas = dados.caminho() / "sessoes";
    teste::escrever(antigas / "a" / "login", "de a");
    teste::escrever(antigas / "b" / "login", "de b, a apagar");
    teste::escrever(dados.caminho() / "token-canal", "t");
    PerfisAApagar(dados.caminho()).anotar(antigas / "b");
    plataforma.perfis_presos = true;
    {
        // The old list still names b there and its browser holds nothing: it is deleted at start.
        Casca c(plataforma, dados.caminho(), scripts().span(), local.caminho());
        c.criar_estado(std::nullopt, std::nullopt, alcas);
        EXPECT_FALSE(std::filesystem::exists(antigas));
        EXPECT_EQ(teste::ler(local.caminho() / "sessoes" / "a" / "login"), "de a");
        EXPECT_FALSE(std::filesystem::exists(local.caminho() / "sessoes" / "b"));
        EXPECT_EQ(teste::ler(dados.caminho() / "token-canal"), "t");
        ASSERT_TRUE(c.abrir_aba("a", std::nullopt).ok());
        EXPECT_EQ(plataforma.webview_simulada("a")->opcoes().pasta_de_perfil, local.caminho() / "sessoes" / "a");
    }
    // A deletion still owed when they move follows them.
    teste::escrever(antigas / "c" / "login", "de c");
    std::filesystem::remove_all(local.caminho() / "sessoes");
    PerfisAApagar lista(dados.caminho());
    lista.anotar(antigas / "c");
    lista.mudar_de_pasta(antigas, local.caminho() / "sessoes");
    EXPECT_EQ(lista.pendentes(), std::vector<std::filesystem::path>{local.caminho() / "sessoes" / "c"});
    EXPECT_EQ(PerfisAApagar(dados.caminho()).pendentes(), lista.pendentes());
}

TEST_F(CascaTeste, NumeroReabertoNaoVoltaComOLoginQueFicouPorApagar) {
    plataforma.perfis_presos = true;
    abrir_casca();
    abrir({"a"});
    const auto perfil = dados.caminho() / "sessoes" / "a";
    teste::escrever(perfil / "login", "sessao do whatsapp");
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "a"}, {"deslogar", true}}).ok());
    plataforma.executar_fila();
    plataforma.liberacoes_pendentes.clear();  // never let go in this run
    ASSERT_TRUE(std::filesystem::exists(perfil / "login"));
    abrir({"a"});  // the backend opens the number again
    EXPECT_FALSE(std::filesystem::exists(perfil / "login"));
    EXPECT_EQ(teste::ler(dados.caminho() / "perfis-a-apagar"), "");
}

// Ids whose old folder names collided: each gets a profile of its own, the one that finds the
// old folder takes it over (moved to its own name) with the login in it, and signing one out
// deletes nobody else's.
TEST_F(CascaTeste, IdsParecidosNuncaDividemUmPerfil) {
    const auto sessoes = dados.caminho() / "sessoes";
    teste::escrever(sessoes / "a_b" / "login", "de antes");
    abrir_casca();
    abrir({"a.b", "a b", "a_b"});
    const auto perfil = [&](const std::string& conta) { return plataforma.webview_simulada(conta)->opcoes().pasta_de_perfil; };
    EXPECT_EQ(perfil("a.b"), sessoes / "a_2Eb");
    EXPECT_EQ(teste::ler(sessoes / "a_2Eb" / "login"), "de antes");
    EXPECT_EQ(perfil("a b"), sessoes / "a_20b");
    EXPECT_EQ(perfil("a_b"), sessoes / "a_5Fb");

    teste::escrever(sessoes / "a_5Fb" / "login", "outro");
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "a_b"}, {"deslogar", true}}).ok());
    plataforma.executar_fila();
    EXPECT_FALSE(std::filesystem::exists(sessoes / "a_5Fb"));
    EXPECT_TRUE(std::filesystem::exists(sessoes / "a_2Eb" / "login"));

    // Ids that differ only in case: two profiles, also on a file system blind to letter case.
    abrir({"Caixa", "caixa"});
    EXPECT_FALSE(mesma_pasta(perfil("Caixa").value_or(""), perfil("caixa").value_or("")));
}

TEST_F(CascaTeste, Reordenar) {
    abrir_casca();
    abrir({"a", "b"});
    struct Caso {
        std::vector<std::string> ordem;
        bool valida;
    };
    // With "a" and "b" open, the refused orders cover a repeated id, an unknown id in a list of
    // the right length, and a missing id. The order already in use is valid too. The cases share
    // the same tabs, so each starts from the order the previous one left.
    const Caso casos[] = {
        {{"a", "a", "b"}, false},
        {{"b", "c"}, false},
        {{"a"}, false},
        {{"a", "b"}, true},
        {{"b", "a"}, true},
    };
    for (const auto& caso : casos) {
        const auto antes = ids();
        const auto anuncios_antes = anuncios();
        auto r = comando("aba_reordenar", {{"ordem", caso.ordem}});
        EXPECT_EQ(r.ok(), caso.valida);
        if (caso.valida) {
            EXPECT_EQ(ids(), caso.ordem);
            // A valid order is announced even when it equals the current one, as with {"a", "b"}.
            // A refused order leaves both the tabs and the announcements as they were.
            EXPECT_EQ(anuncios(), anuncios_antes + 1);
        } else {
            EXPECT_EQ(r.erro(), "ordem invalida (nao e uma permutacao das abas abertas)");
            EXPECT_EQ(ids(), antes);
            EXPECT_EQ(anuncios(), anuncios_antes);
        }
    }
    EXPECT_EQ(ativa(), "b");  // order never changes the active tab
}

TEST_F(CascaTeste, ApelidarEAtivar) {
    abrir_casca();
    abrir({"a"});
    // Neither trimming nor a check for emptiness happens when the nickname is stored. Blank
    // nicknames are dealt with when a name is shown, where `abas::nome_para_mostrar` falls back to
    // something else.
    for (const std::string apelido : {"  Loja  ", "", "\u00c1gua"}) {
        ASSERT_TRUE(comando("aba_apelidar", {{"contaId", "a"}, {"apelido", apelido}}).ok());
        EXPECT_EQ(lista()[0]["apelido"], apelido);  // stored exactly as given
    }
    auto antes = anuncios();
    // Renaming an id with no open tab is accepted and still announced, whereas activating one is
    // an error and announces nothing. Callers cannot use a successful rename as proof that the tab
    // exists.
    ASSERT_TRUE(comando("aba_apelidar", {{"contaId", "fora"}, {"apelido", "x"}}).ok());
    EXPECT_EQ(anuncios(), antes + 1);

    antes = anuncios();
    auto r = comando("aba_ativar", {{"contaId", "fora"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro(), "numero nao esta aberto");
    EXPECT_EQ(anuncios(), antes);
}

// A waiting contact's bubble: the tab comes forward and its page opens that conversation; only a
// chat id goes into the page's script, as a JSON string.
TEST_F(CascaTeste, AbrirConversaAtivaAAbaEPedeAConversaAPagina) {
    abrir_casca();
    abrir({"a", "b"});
    ASSERT_TRUE(comando("aba_abrir_conversa", {{"contaId", "a"}, {"conversaId", "5511987654321@c.us"}}).ok());
    EXPECT_EQ(ativa(), "a");
    const auto& scripts = plataforma.webview_simulada("a")->scripts_executados();
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_NE(scripts[0].find(R"(window.miruApi.abrirConversa("5511987654321@c.us"))"), std::string::npos) << scripts[0];
    EXPECT_TRUE(plataforma.webview_simulada("b")->scripts_executados().empty());

    for (const char* id : {"5511\"); alert(1); (\"@c.us", "5511@c.us.evil", "@c.us", "abc@lid", "5511", ""}) {
        auto r = comando("aba_abrir_conversa", {{"contaId", "b"}, {"conversaId", id}});
        ASSERT_FALSE(r.ok()) << id;
        EXPECT_EQ(r.erro(), "conversaId invalido");
    }
    EXPECT_EQ(ativa(), "a");
    EXPECT_EQ(comando("aba_abrir_conversa", {{"contaId", "fora"}, {"conversaId", "1@g.us"}}).erro(),
              "numero nao esta aberto");
    EXPECT_TRUE(comando("aba_abrir_conversa", {{"contaId", "b"}, {"conversaId", "120363-0001@g.us"}}).ok());
    EXPECT_EQ(ativa(), "b");
}

TEST_F(CascaTeste, MostrarContaTrazAJanelaAtivaAAbaEPedeAConversa) {
    abrir_casca();
    abrir({"a", "b"});
    auto janela = plataforma.janela_simulada("casca");
    const int focos = janela->focos();

    casca.mostrar_conta("a");
    EXPECT_TRUE(janela->visivel());
    EXPECT_GT(janela->focos(), focos);
    EXPECT_EQ(ativa(), "a");
    ASSERT_FALSE(plataforma.eventos.empty());
    EXPECT_EQ(plataforma.eventos.back().nome, "abas://abrir-conversa");
    EXPECT_EQ(plataforma.eventos.back().carga, (json{{"contaId", "a"}, {"origem", "aviso"}}));

    // A tab closed since the notification was raised: the window comes forward, nothing else.
    const auto eventos = plataforma.eventos.size();
    casca.mostrar_conta("fechada");
    EXPECT_EQ(ativa(), "a");
    EXPECT_EQ(plataforma.eventos.size(), eventos);
}

TEST_F(CascaTeste, LayoutMostraSoAAtivaNaArea) {
    abrir_casca();
    abrir({"a", "b"});
    // "b" is the active tab while the area is reported. "a", activated afterwards, must get the
    // same rectangle, which shows that the area is remembered and not merely applied to the view
    // on screen at that time.
    ASSERT_TRUE(comando("casca_definir_area_conversa", {{"x", 60}, {"y", 90.5}, {"largura", 900}, {"altura", 700}}).ok());
    ASSERT_TRUE(comando("aba_ativar", {{"contaId", "a"}}).ok());
    auto a = plataforma.webview_simulada("a");
    auto b = plataforma.webview_simulada("b");
    EXPECT_TRUE(a->visivel());
    EXPECT_FALSE(b->visivel());
    EXPECT_EQ(a->retangulo(), (Retangulo{60, 90.5, 900, 700}));
    EXPECT_GT(a->focos(), 0);

    // An empty area applies to the active view at once, without activating the tab again.
    ASSERT_TRUE(comando("casca_definir_area_conversa", {{"x", 0}, {"y", 0}, {"largura", 0}, {"altura", 0}}).ok());
    EXPECT_EQ(a->retangulo(), (Retangulo{0, 0, 0, 0}));
    // Values reach the toolkit only within the largest window it can have.
    const std::pair<json, Retangulo> casos[] = {
        {{{"x", -5}, {"y", 0}, {"largura", 10}, {"altura", 10}}, {-5, 0, 10, 10}},
        {{{"x", 1e300}, {"y", -1e300}, {"largura", 1e19}, {"altura", -3}}, {32767, -32767, 32767, 0}},
        {{{"x", 2147483648.0}, {"y", 40000}, {"largura", 32767.5}, {"altura", 1e-300}}, {32767, 32767, 32767, 1e-300}},
    };
    // Positions are held between -32767 and 32767, sizes between 0 and 32767. So x = -5 stays, y =
    // -1e300 becomes -32767, a height of -3 becomes 0 and a width of 32767.5 becomes 32767, while
    // a height of 1e-300 is inside the range and passes unchanged.
    for (const auto& [args, esperado] : casos) {
        ASSERT_TRUE(comando("casca_definir_area_conversa", args).ok()) << args;
        EXPECT_EQ(a->retangulo(), esperado) << args;
    }
    // A tab opened now is created inside those bounds too.
    abrir({"c"});
    // The new tab takes the area from the last case in the table, already limited.
    EXPECT_EQ(plataforma.webview_simulada("c")->retangulo(), (Retangulo{32767, 32767, 32767, 1e-300}));
}

// The labels of the app's own views are not account ids: no tab command or backend command
// reaches the shell page or the login page through them, and their profiles are never deleted.
TEST_F(CascaTeste, ComandosSoAlcancamAbasDeContas) {
    abrir_casca();
    ASSERT_TRUE(plataforma.criar_janela({"login", "Entrar no MIRU", 460, 580, 380, 480}).ok());
    for (const char* rotulo : {"casca", "login"}) {
        plataforma::OpcoesWebview opcoes;
        opcoes.rotulo = rotulo;
        opcoes.url = "miru://app/";
        ASSERT_TRUE(plataforma.criar_webview(rotulo, opcoes).ok());
    }
    abrir({"a"});
    for (const char* rotulo : {"casca", "login"})
        teste::escrever(dados.caminho() / "sessoes" / rotulo / "perfil", "chaves");

    teste::CapturaDeLog log;
    for (const char* rotulo : {"casca", "login"}) {
        SCOPED_TRACE(rotulo);
        EXPECT_EQ(casca.abrir_aba(rotulo, std::nullopt).erro(), std::string("id de conta reservado: ") + rotulo);
        ASSERT_TRUE(comando("aba_remover", {{"contaId", rotulo}, {"deslogar", true}}).ok());
        ASSERT_TRUE(plataforma.webview(rotulo));
        EXPECT_FALSE(plataforma.webview(rotulo)->fechada());
        EXPECT_EQ(comando("aba_ativar", {{"contaId", rotulo}}).erro(), "numero nao esta aberto");
    }
    plataforma.executar_fila();
    for (const char* rotulo : {"casca", "login"})
        EXPECT_TRUE(std::filesystem::exists(dados.caminho() / "sessoes" / rotulo / "perfil")) << rotulo;
    EXPECT_EQ(ids(), std::vector<std::string>{"a"});
    EXPECT_TRUE(log.comecando_com("[miru][casca] nao apaguei").empty());
}

// Signing out a number that has no tab (closed before, or from another run) still deletes the
// folder its id names; one that is not there is logged, and the unchanged list is announced.
TEST_F(CascaTeste, DeslogarSemAbaApagaAPastaDoId) {
    abrir_casca();
    abrir({"a"});
    const auto fechada = dados.caminho() / "sessoes" / "fechada";
    const auto aberta = dados.caminho() / "sessoes" / "a";
    teste::escrever(fechada / "perfil", "chaves");
    teste::escrever(aberta / "perfil", "chaves");
    teste::CapturaDeLog log;
    const auto antes = anuncios();
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "fechada"}, {"deslogar", true}}).ok());
    plataforma.executar_fila();
    EXPECT_FALSE(std::filesystem::exists(fechada));
    EXPECT_TRUE(std::filesystem::exists(aberta / "perfil")) << "the open tab's profile is not touched";
    EXPECT_TRUE(log.comecando_com("[miru][casca] nao apaguei").empty());

    ASSERT_TRUE(comando("aba_remover", {{"contaId", "nunca.vista"}, {"deslogar", true}}).ok());
    plataforma.executar_fila();
    EXPECT_EQ(log.comecando_com("[miru][casca] nao apaguei a pasta de " +
                                (dados.caminho() / "sessoes" / "nunca_2Evista").string() + ": ").size(), 1u);
    EXPECT_EQ(anuncios(), antes + 2);
    EXPECT_EQ(ids(), std::vector<std::string>{"a"});
}

TEST_F(CascaTeste, SemJanelaDaCascaOuUrlInvalida) {
    abrir_casca();
    plataforma.fechar_janela_pelo_usuario("casca");
    {
        teste::CapturaDeLog log;
        // Without the shell window there is nowhere to put the view. That is logged and reported
        // as success, and no tab is added to the list.
        EXPECT_TRUE(casca.abrir_aba("a", std::nullopt).ok());
        EXPECT_TRUE(log.tem("[miru][casca] casca ainda nao aberta; aba a nao criada"));
        EXPECT_EQ(lista(), json::array());
    }
    // Brings the window back, so the next failure can only come from the address, which has a
    // scheme but no host.
    ASSERT_TRUE(plataforma.criar_janela({"casca", "MIRU", 1280, 800, 1024, 640}).ok());
    ambiente.definir("MIRU_CLIENTE_URL", "https://");
    auto r = casca.abrir_aba("a", std::nullopt);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro(), "URL do WhatsApp Web invalida");
    EXPECT_FALSE(plataforma.webview("a"));

    plataforma.falha_ao_criar_webview = "sem memoria";
    // With the variable removed the address is valid again, so the opening gets as far as creating
    // the webview and returns the platform's own error text.
    ambiente.remover("MIRU_CLIENTE_URL");
    r = casca.abrir_aba("a", std::nullopt);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro(), "sem memoria");
    // A tab whose webview could not be created must not stay in the list, or later commands would
    // address a view that does not exist.
    EXPECT_EQ(lista(), json::array());
}

TEST(PastaDaConta, NomesDasPastas) {
    const struct {
        std::string conta, nome, anterior, antigo;
    } casos[] = {
        {"a.b", "a_2Eb", "a_2Eb", "a_b"},   {"a b", "a_20b", "a_20b", "a_b"},   {"a_b", "a_5Fb", "a_5Fb", "a_b"},
        {"", "_", "_", "sem-id"},           {"sem-id", "sem-id", "sem-id", "sem-id"},
        {"5511-9", "5511-9", "5511-9", "5511-9"},
        {"7c9e6679-7425-40de-944b-e07fc1f90ae7", "7c9e6679-7425-40de-944b-e07fc1f90ae7",
         "7c9e6679-7425-40de-944b-e07fc1f90ae7", "7c9e6679-7425-40de-944b-e07fc1f90ae7"},
        {"\u00e7a", "_C3_A7a", "_C3_A7a", "_a"}, {"../x", "_2E_2E_2Fx", "_2E_2E_2Fx", "___x"},
        {"A/Z", "_41_2F_5A", "A_2FZ", "A_Z"},   {"Caixa", "_43aixa", "Caixa", "Caixa"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(nome_da_pasta(c.conta), c.nome) << c.conta;
        EXPECT_EQ(nome_anterior_da_pasta(c.conta), c.anterior) << c.conta;
        EXPECT_EQ(nome_antigo_da_pasta(c.conta), c.antigo) << c.conta;
    }
    // Letter case never tells two folders apart: ids that differ only in it get names that differ
    // in more than case.
    for (const auto& [x, y] : {std::pair{"Caixa", "caixa"}, {"AB", "ab"}, {"_4a", "_4A"}, {"a_41", "aA"}})
        EXPECT_FALSE(mesma_pasta(nome_da_pasta(x), nome_da_pasta(y))) << x << " " << y;
    EXPECT_EQ(pasta_da_conta(std::nullopt, "/tmp/t", "a"), std::filesystem::path("/tmp/t/sessoes/a"));
    EXPECT_EQ(pasta_da_conta(std::filesystem::path("/d"), "/tmp/t", "a"), std::filesystem::path("/d/sessoes/a"));
    EXPECT_TRUE(mesma_pasta("/d/sessoes/Caixa", "/d/sessoes/cAIXA"));
    EXPECT_FALSE(mesma_pasta("/d/sessoes/a_2Eb", "/d/sessoes/a_20b"));
}

// A folder an earlier version named after an id with capitals moves to the id's own name (at
// start, or when the id opens), so its lower-case twin starts on a fresh profile; one whose
// deletion is owed stays where it is, to be deleted.
TEST(PastaDaConta, PastasDeAntesComMaiusculasMudamDeNome) {
    teste::PastaTemporaria dados;
    const auto sessoes = dados.caminho() / "sessoes";
    teste::escrever(sessoes / "Caixa" / "login", "de Caixa");
    teste::escrever(sessoes / "Loja" / "login", "de Loja");
    teste::escrever(sessoes / "Fora" / "login", "a apagar");
    teste::escrever(sessoes / "A_2FZ" / "login", "de A/Z");
    renomear_pastas_com_maiusculas(sessoes, [&](const std::filesystem::path& p) { return p == sessoes / "Fora"; });
    EXPECT_EQ(teste::ler(sessoes / "_43aixa" / "login"), "de Caixa");
    EXPECT_EQ(teste::ler(sessoes / "_4Coja" / "login"), "de Loja");
    EXPECT_TRUE(std::filesystem::exists(sessoes / "Fora" / "login"));
    EXPECT_EQ(pasta_da_conta(dados.caminho(), "/tmp", "caixa"), sessoes / "caixa");
    EXPECT_EQ(pasta_da_conta(dados.caminho(), "/tmp", "Caixa"), sessoes / "_43aixa");
    // One with an escape is taken over only by its own id, when it opens.
    EXPECT_EQ(pasta_da_conta(dados.caminho(), "/tmp", "A/Z"), sessoes / "_41_2F_5A");
    EXPECT_EQ(teste::ler(sessoes / "_41_2F_5A" / "login"), "de A/Z");
}

TEST_F(CascaTeste, LigacaoDaWebviewDaConta) {
    abrir_casca();
    ASSERT_TRUE(casca.abrir_aba("a", std::nullopt).ok());
    auto wv = plataforma.webview_simulada("a");
    EXPECT_TRUE(wv->scripts_de_inicio().empty());  // the wiring runs later, on the UI queue
    plataforma.executar_fila();
    ASSERT_EQ(wv->scripts_de_inicio().size(), 1u);
    EXPECT_EQ(wv->scripts_de_inicio()[0],
              "PONTE\nif (window.top === window) {\nWAJS\n}\nDESPACHANTE\nEVENTOS\n");

    // Events reach the channel, move the tab's state (announced once per change) and are
    // broadcast to the app pages; a command reply is queued but never broadcast.
    const auto antes = anuncios();
    wv->postar(R"({"tipo":"qr","dados":"2@abc"})");
    wv->postar(R"({"tipo":"qr","dados":"2@def"})");
    EXPECT_EQ(lista()[0]["estado"], "pedindo_qr");
    EXPECT_EQ(anuncios(), antes + 1);
    wv->postar(R"({"tipo":"pronta","dados":{"eu":"5511"}})");
    EXPECT_EQ(lista()[0]["estado"], "no_ar");
    // A late `qr` without a code (null, empty, missing, not a text) leaves a tab on the air.
    for (const char* tardio : {R"({"tipo":"qr","dados":null})", R"({"tipo":"qr","dados":""})",
                               R"({"tipo":"qr"})", R"({"tipo":"qr","dados":{"codigo":"2@x"}})"}) {
        wv->postar(tardio);
        EXPECT_EQ(lista()[0]["estado"], "no_ar") << tardio;
    }
    wv->postar(R"({"tipo":"logout","dados":{}})");
    EXPECT_EQ(lista()[0]["estado"], "caiu");
    wv->postar(R"({"tipo":"miru:canal-pronto","dados":null})");
    casca.webviews().executar_comando("a", "c1", plataforma::ChamadaNaPagina{"1", {}});
    wv->postar(R"({"tipo":"miru:canal-resposta","dados":{"id":"c1","resultado":{"ok":true}}})");
    wv->postar("nao e json");

    std::vector<std::string> difundidas;
    for (const auto& e : plataforma.eventos)
        if (e.nome == "miru://whatsapp") difundidas.push_back(e.carga.get<std::string>());
    ASSERT_EQ(difundidas.size(), 9u);
    EXPECT_EQ(difundidas.back(), "nao e json");
    const auto textos = fila();
    EXPECT_NE(std::find(textos.begin(), textos.end(),
                        R"({"comandoId":"c1","resultado":{"ok":true},"tipo":"resposta"})"),
              textos.end());
}

TEST_F(CascaTeste, CredenciaisSoParaOProxy) {
    abrir_casca(plataforma::CredenciaisBasicas{"u", ""});
    abrir({"a"});
    auto wv = plataforma.webview_simulada("a");
    auto proxy = wv->pedir_autenticacao({"proxy.local", true, false});
    ASSERT_EQ(proxy.tipo, plataforma::RespostaDeAutenticacao::Tipo::responder);
    EXPECT_EQ(proxy.credenciais.usuario, "u");
    EXPECT_EQ(proxy.credenciais.senha, "");
    EXPECT_EQ(wv->pedir_autenticacao({"site.exemplo", false, false}).tipo,
              plataforma::RespostaDeAutenticacao::Tipo::cancelar);
}

// A refused password stops the tab with its reason; the seller's reload tries once more.
TEST_F(CascaTeste, ProxyQueRecusaParaAAba) {
    abrir_casca(plataforma::CredenciaisBasicas{"u", "errada"});
    abrir({"a"});
    auto wv = plataforma.webview_simulada("a");
    using Tipo = plataforma::RespostaDeAutenticacao::Tipo;
    EXPECT_EQ(wv->pedir_autenticacao({"proxy.local:3128", true, false}).tipo, Tipo::responder);
    EXPECT_EQ(wv->pedir_autenticacao({"proxy.local:3128", true, true}).tipo, Tipo::cancelar);
    const auto abas = lista();
    ASSERT_EQ(abas.size(), 1u);
    EXPECT_EQ(abas[0]["estado"], "parou");
    EXPECT_EQ(abas[0]["motivoParada"], "proxy");
    EXPECT_EQ(wv->pedir_autenticacao({"proxy.local:3128", true, false}).tipo, Tipo::cancelar);
    ASSERT_TRUE(casca.webviews().recarregar("a"));
    EXPECT_EQ(wv->pedir_autenticacao({"proxy.local:3128", true, false}).tipo, Tipo::responder);
}

TEST_F(CascaTeste, ScriptParaContaRemovida) {
    abrir_casca();
    abrir({"a"});
    casca.webviews().executar("a", "1");
    EXPECT_EQ(plataforma.webview_simulada("a")->scripts_executados().size(), 1u);
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "a"}, {"deslogar", false}}).ok());
    // Lets anything the removal left on the queue finish before the script is sent, so the webview
    // is really gone.
    plataforma.executar_fila();
    teste::CapturaDeLog log;
    casca.webviews().executar("a", "2");
    EXPECT_TRUE(log.tem("[miru] ExecuteScript sem webview da conta a; chamada ignorada"));
}

TEST_F(CascaTeste, AbrirDeOutroFioRodaNoFioDaUi) {
    abrir_casca();
    // Starts as an error, so the later `ok()` proves that the other thread stored a real result.
    Resultado<void> resultado = erro("nao rodou");
    // The call hands its work to the UI queue and waits for the outcome. This thread plays the UI
    // thread, so it must pump the queue until the webview appears before it joins; joining first
    // would leave both threads waiting for each other.
    std::thread canal([&] { resultado = casca.abrir_aba_de_outro_fio("b"); });
    while (!plataforma.webview("b")) plataforma.executar_fila();
    canal.join();
    EXPECT_TRUE(resultado.ok());
    EXPECT_EQ(ids(), (std::vector<std::string>{"b"}));

    // Once the queue has ended nobody will run the work, so the call must return an error rather
    // than wait forever.
    plataforma.encerrar_fila();
    auto r = casca.abrir_aba_de_outro_fio("c");
    EXPECT_FALSE(r.ok());
}


// --- The account boundary: what a page, a frame or the first moments of a view can do ---

// A top document posting 0.8 MB messages with 100,000 acknowledgement ids each took the client
// from 177 MiB to 6.3 GiB in 42 s. Now what one view puts in the queue is held to its budget,
// and another view's events still pass.
TEST_F(CascaTeste, PaginaQueInundaFicaNoSeuOrcamento) {
    abrir_casca();
    abrir({"inunda", "calma"});
    auto inunda = plataforma.webview_simulada("inunda");
    auto calma = plataforma.webview_simulada("calma");
    teste::CapturaDeLog log;
    const std::string grande = R"({"tipo":"mensagem","dados":{"id":"g","de":"5511999990000@c.us","tipo":"texto","texto":")" +
                               std::string(800 * 1000, 'a') + R"(","t":1}})";
    std::string ids;
    for (int i = 0; i < 100000; ++i) ids += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    const std::string confirmacao = R"({"tipo":"confirmacao","dados":{"nivel":"lida","ids":[)" + ids + "]}}";

    const auto inicio = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) inunda->postar(grande);
    inunda->postar(confirmacao);
    calma->postar(R"({"tipo":"mensagem","dados":{"id":"m1","de":"5511988880000@c.us","tipo":"texto","texto":"oi","t":1}})");
    const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();

    std::size_t bytes_da_inundada = 0, grandes = 0, confirmacoes = 0;
    bool da_calma = false;
    for (const auto& t : fila()) {
        if (t.find(R"("contaId":"calma")") != std::string::npos) da_calma = true;
        if (t.find(R"("contaId":"inunda")") == std::string::npos) continue;
        bytes_da_inundada += t.size();
        grandes += t.find(R"("mensagemId":"g")") != std::string::npos;
        confirmacoes += t.find(R"("tipo":"confirmacao")") != std::string::npos;
    }
    EXPECT_TRUE(da_calma);
    // The burst and what refilled meanwhile; 160 MB were posted.
    EXPECT_LE(static_cast<double>(bytes_da_inundada), webview::kRajadaDeBytes + webview::kBytesPorSegundo * segundos + 1e6);
    EXPECT_GE(grandes, 5u);
    EXPECT_LT(grandes, 200u);
    // The acknowledgements were refused with the flood (no budget left) or cut to the first ids.
    EXPECT_LE(confirmacoes, webview::kIdsPorConfirmacao);
    EXPECT_EQ(log.comecando_com("[miru] mensagem da pagina de inunda descartada: a pagina passou de").size(), 1u);
    EXPECT_TRUE(log.comecando_com("[miru] mensagem da pagina de calma").empty());
}

// A long read receipt is cut, not dropped: the first ids are acknowledged.
TEST_F(CascaTeste, ConfirmacaoComIdsDemaisECortada) {
    abrir_casca();
    abrir({"a"});
    teste::CapturaDeLog log;
    std::string ids;
    for (std::size_t i = 0; i < webview::kIdsPorConfirmacao + 500; ++i) ids += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    plataforma.webview_simulada("a")->postar(R"({"tipo":"confirmacao","dados":{"nivel":"lida","ids":[)" + ids + "]}}");
    const auto textos = fila();
    EXPECT_EQ(textos.size(), webview::kIdsPorConfirmacao);
    EXPECT_NE(textos.front().find(R"("mensagemId":"0")"), std::string::npos);
    EXPECT_EQ(log.comecando_com("[miru] mensagem da pagina de a descartada: confirmacao com 1500 ids").size(), 1u);
}

TEST_F(CascaTeste, SoODocumentoPrincipalNaOrigemFalaPelaConta) {
    abrir_casca();
    abrir({"a"});
    auto wv = plataforma.webview_simulada("a");
    auto difundidas = [&] {
        std::size_t n = 0;
        for (const auto& e : plataforma.eventos) n += e.nome == "miru://whatsapp";
        return n;
    };
    const std::string forjada = R"({"tipo":"mensagem","dados":{"id":"x","de":"5511999990000@c.us","tipo":"texto","texto":"forjada","t":1}})";
    teste::CapturaDeLog log;

    wv->postar_de_quadro(forjada);  // a cross-origin frame inside the page
    wv->postar_de_quadro(R"({"tipo":"miru:canal-resposta","dados":{"id":"c9","resultado":{"ok":true}}})");
    wv->confirmar_documento("http://127.0.0.1:9/wa/");  // the top document, now elsewhere
    wv->postar(forjada);
    wv->postar(R"({"tipo":"logout","dados":null})");
    wv->confirmar_documento("http://localhost:9/wa/");
    wv->postar(R"({"tipo":"x","dados":")" + std::string(1024 * 1024, 'a') + R"("})");
    EXPECT_TRUE(fila().empty());
    EXPECT_EQ(difundidas(), 0u);
    EXPECT_EQ(lista()[0]["estado"], "conectando");
    // one a minute per kind: the frame's, the other origin's, the oversized one
    EXPECT_EQ(log.comecando_com("[miru] mensagem da pagina de a descartada: ").size(), 3u);

    wv->postar(forjada);  // the page itself, back on WhatsApp Web
    EXPECT_EQ(fila().size(), 1u);
    EXPECT_EQ(difundidas(), 1u);
}

// Commands wait for the page's dispatcher, in arrival order; the host answers for the page only
// when the wait runs out or the view closes, so every command gets exactly one reply.
TEST_F(CascaTeste, ComandosEsperamPelaPagina) {
    std::vector<std::function<void()>> relogios;
    std::vector<std::chrono::steady_clock::duration> esperas;
    casca.webviews().definir_agendador([&](auto espera, std::function<void()> tarefa) {
        esperas.push_back(espera);
        relogios.push_back(std::move(tarefa));
    });
    abrir_casca();
    abrir({"nova"});
    auto wv = plataforma.webview_simulada("nova");
    const auto operacoes = casca.operacoes_de_roteamento();
    auto rotear = [&](const std::string& id) {
        canal::rotear_comando(R"({"tipo":"comando","comandoId":")" + id +
                                  R"(","contaId":"nova","metodo":"statusSessao"})",
                              operacoes);
        plataforma.executar_fila();
    };
    const std::string pronto = R"({"tipo":"miru:canal-pronto","dados":null})";

    wv->confirmar_documento("");  // created, its first document not there yet
    rotear("c1");
    rotear("c2");
    EXPECT_TRUE(wv->scripts_executados().empty());
    EXPECT_TRUE(fila().empty());
    ASSERT_EQ(esperas, (std::vector<std::chrono::steady_clock::duration>{std::chrono::seconds(60),
                                                                          std::chrono::seconds(60)}));

    // A frame cannot release them; the page's own document can, and they run in order.
    wv->confirmar_documento("http://localhost:9/wa/");
    wv->postar_de_quadro(pronto);
    EXPECT_TRUE(wv->scripts_executados().empty());
    wv->postar(pronto);
    ASSERT_EQ(wv->scripts_executados().size(), 2u);
    EXPECT_NE(wv->scripts_executados()[0].find("\"c1\""), std::string::npos);
    EXPECT_NE(wv->scripts_executados()[1].find("\"c2\""), std::string::npos);
    for (const char* id : {"c1", "c2"})
        wv->postar(std::string(R"({"tipo":"miru:canal-resposta","dados":{"id":")") + id + R"(","resultado":true}})");
    EXPECT_EQ(fila().size(), 2u);  // the page's own answers
    for (auto& r : relogios) r();  // their time runs out after they ran: nothing more
    EXPECT_TRUE(fila().empty());
    EXPECT_EQ(difundidas_de(pronto), 0u);  // the host's own word, not a page event

    // Ready: a command runs at once. After a reload it waits again, until it runs out; the one
    // the old page had taken is answered, since that page is gone.
    rotear("c3");
    EXPECT_EQ(wv->scripts_executados().size(), 3u);
    casca.webviews().pagina_recarregando("nova");
    rotear("c4");
    EXPECT_EQ(wv->scripts_executados().size(), 3u);
    relogios.back()();
    EXPECT_EQ(fila(), (std::vector<std::string>{
                          R"({"comandoId":"c3","resultado":{"erro":{"codigo":"DESCONHECIDO","detalhe":"a pagina da conta foi recarregada"},"ok":false},"tipo":"resposta"})",
                          R"({"comandoId":"c4","resultado":{"erro":{"codigo":"DESCONHECIDO","detalhe":"pagina da conta ainda nao carregada"},"ok":false},"tipo":"resposta"})"}));

    // The view closes with a command still waiting: answered once, never run.
    rotear("c5");
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "nova"}, {"deslogar", false}}).ok());
    plataforma.executar_fila();
    relogios.back()();
    EXPECT_EQ(fila(), (std::vector<std::string>{
                          R"({"comandoId":"c5","resultado":{"erro":{"codigo":"DESCONHECIDO","detalhe":"aba da conta fechada"},"ok":false},"tipo":"resposta"})"}));
    EXPECT_EQ(wv->scripts_executados().size(), 3u);
}

// A view answers only the commands routed to it and not yet answered: `resposta` names no
// account, so a page answering another number's command, or an id never sent, would reach the
// backend as the real answer.
TEST_F(CascaTeste, PaginaSoRespondeAosSeusComandos) {
    std::chrono::steady_clock::time_point agora{};
    casca.webviews().definir_relogio([&] { return agora; });
    casca.webviews().definir_agendador([](auto, std::function<void()>) {});
    abrir_casca();
    abrir({"a", "b"});
    auto wa = plataforma.webview_simulada("a");
    auto wb = plataforma.webview_simulada("b");
    const std::string pronto = R"({"tipo":"miru:canal-pronto","dados":null})";
    wa->postar(pronto);
    wb->postar(pronto);
    auto resposta = [](const std::string& id, const std::string& resultado) {
        return R"({"tipo":"miru:canal-resposta","dados":{"id":")" + id + R"(","resultado":)" + resultado + "}}";
    };
    auto rotear = [&](const std::string& conta, const std::string& id) {
        canal::rotear_comando(R"({"tipo":"comando","comandoId":")" + id + R"(","contaId":")" + conta +
                                  R"(","metodo":"enviarTexto","carga":{}})",
                              casca.operacoes_de_roteamento());
        plataforma.executar_fila();
    };
    teste::CapturaDeLog log;

    rotear("b", "cb");
    wa->postar(resposta("cb", R"({"ok":true})"));  // A answers B's command
    for (int i = 0; i < 3; ++i) wa->postar(resposta("nunca", R"({"ok":true})"));  // never sent
    EXPECT_TRUE(fila().empty());
    EXPECT_EQ(log.comecando_com("[miru] resposta da pagina de a descartada: ").size(), 1u);  // one a minute
    EXPECT_TRUE(log.tem("[miru] resposta da pagina de a descartada: o comando cb nao espera resposta desta pagina"));
    agora += std::chrono::minutes(1);
    wa->postar(resposta("nunca", "null"));
    EXPECT_TRUE(log.tem("[miru] resposta da pagina de a descartada: o comando nunca nao espera resposta desta "
                        "pagina (e mais 3 desde a ultima linha)"));

    // B's own answer goes through, once: a second answer for the same command is dropped too.
    wb->postar(resposta("cb", R"({"mensagemId":"m1","ok":true})"));
    wb->postar(resposta("cb", R"({"ok":false})"));
    EXPECT_EQ(fila(), (std::vector<std::string>{R"({"comandoId":"cb","resultado":{"mensagemId":"m1","ok":true},"tipo":"resposta"})"}));

    // A command still waiting for its page is the view's too: answered there, it never runs.
    wb->confirmar_documento("http://localhost:9/wa/");
    rotear("b", "espera");
    wb->postar(resposta("espera", "true"));
    wb->postar(pronto);
    EXPECT_EQ(fila(), (std::vector<std::string>{R"({"comandoId":"espera","resultado":true,"tipo":"resposta"})"}));
    EXPECT_EQ(wb->scripts_executados().size(), 1u);  // only cb's
}

// Readiness belongs to a document: a new one, the same address included (WhatsApp Web reloads
// itself after a logout), waits for its own dispatcher, and what the old one had taken is
// answered at once.
TEST_F(CascaTeste, DocumentoNovoVoltaAEsperar) {
    casca.webviews().definir_agendador([](auto, std::function<void()>) {});
    abrir_casca();
    abrir({"a"});
    auto wv = plataforma.webview_simulada("a");
    wv->postar(R"({"tipo":"miru:canal-pronto","dados":null})");
    auto rotear = [&](const std::string& id) {
        canal::rotear_comando(R"({"tipo":"comando","comandoId":")" + id +
                                  R"(","contaId":"a","metodo":"statusSessao"})",
                              casca.operacoes_de_roteamento());
        plataforma.executar_fila();
    };
    rotear("velho");
    ASSERT_EQ(wv->scripts_executados().size(), 1u);

    wv->confirmar_documento("http://localhost:9/wa/");  // the same address, a new document
    EXPECT_EQ(fila(), (std::vector<std::string>{
                          R"({"comandoId":"velho","resultado":{"erro":{"codigo":"DESCONHECIDO","detalhe":"a pagina da conta foi recarregada"},"ok":false},"tipo":"resposta"})"}));
    rotear("novo");
    EXPECT_EQ(wv->scripts_executados().size(), 1u) << "the new document has no dispatcher yet";
    wv->postar(R"({"tipo":"miru:canal-resposta","dados":{"id":"velho","resultado":true}})");  // too late
    EXPECT_TRUE(fila().empty());
    wv->postar(R"({"tipo":"miru:canal-pronto","dados":null})");
    ASSERT_EQ(wv->scripts_executados().size(), 2u);
    EXPECT_NE(wv->scripts_executados()[1].find("\"novo\""), std::string::npos);
}

// At each readiness the page is asked for what arrived while nobody listened, from the number's
// mark; its summary stays with the host.
TEST_F(CascaTeste, ProntaPedeAsMensagensQueChegaramSemNinguem) {
    auto marcas = std::make_shared<canal::MarcasEmMemoria>();
    casca.webviews().definir_recuperacao(std::make_shared<webview::RecuperacaoDeMensagens>(marcas));
    abrir_casca();
    abrir({"a"});
    auto wv = plataforma.webview_simulada("a");
    const auto antes = wv->scripts_executados().size();
    wv->postar(R"({"tipo":"pronta","dados":"5511"})");
    ASSERT_EQ(wv->scripts_executados().size(), antes + 1);
    EXPECT_EQ(wv->scripts_executados().back(),
              R"(window.miruRecuperarMensagens&&window.miruRecuperarMensagens({"marca":null});)");
    ASSERT_EQ(fila().size(), 1u);  // the ATIVA, before anything the catch-up reports

    const std::string resumo =
        R"({"tipo":"miru:recuperacao","dados":{"relatadas":0,"deixadas":0,"conversasCortadas":0,"marca":{"t":1700000000,"ids":[]}}})";
    wv->postar_de_quadro(resumo);
    EXPECT_FALSE(marcas->ler("a"));
    wv->postar(resumo);
    EXPECT_EQ(marcas->ler("a"), (canal::MarcaDeMensagens{1700000000, {}, "5511"}));
    EXPECT_TRUE(fila().empty());
    EXPECT_EQ(difundidas_de(resumo), 0u);

    wv->postar(R"({"tipo":"mensagem","dados":{"id":"m1","de":"5511999990000@c.us","tipo":"texto","texto":"oi","t":1700000005}})");
    EXPECT_EQ(fila().size(), 1u);
    wv->postar(R"({"tipo":"pronta","dados":"5511"})");  // a reload, a re-emission: after what went out
    EXPECT_EQ(wv->scripts_executados().back(),
              R"(window.miruRecuperarMensagens&&window.miruRecuperarMensagens({"marca":{"ids":["m1"],"t":1700000005}});)");
}

// A removed tab's last status is not replayed to the backend, and its closed view speaks no more.
TEST_F(CascaTeste, AbaRemovidaSaiDoReenvio) {
    abrir_casca();
    abrir({"a", "b"});
    auto wa = plataforma.webview_simulada("a");
    wa->postar(R"({"tipo":"pronta","dados":{"eu":"5511"}})");
    plataforma.webview_simulada("b")->postar(R"({"tipo":"pronta","dados":{"eu":"5512"}})");
    ASSERT_EQ(alcas.estado_do_canal->ultimos_status().size(), 2u);
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "a"}, {"deslogar", false}}).ok());
    wa->postar(R"({"tipo":"pronta","dados":{"eu":"5511"}})");  // still in the queue as it closed
    plataforma.executar_fila();
    wa->postar(R"({"tipo":"pronta","dados":{"eu":"5511"}})");
    const auto reenvio = alcas.estado_do_canal->ultimos_status();
    ASSERT_EQ(reenvio.size(), 1u);
    EXPECT_NE(reenvio[0].find(R"("contaId":"b")"), std::string::npos);
}

TEST_F(CascaTeste, ContaEscondidaNaoTomaOTeclado) {
    abrir_casca();
    // The shell page on its sign-in screen (or with a dialog open) reports an empty area.
    ASSERT_TRUE(comando("casca_definir_area_conversa", {{"x", 0}, {"y", 0}, {"largura", 0}, {"altura", 0}}).ok());
    // "b" ends up active, but its area is empty, so neither opening nor activating it may take the
    // keyboard from the shell page.
    abrir({"a", "b"});
    EXPECT_EQ(plataforma.webview_simulada("a")->focos(), 0);
    EXPECT_EQ(plataforma.webview_simulada("b")->focos(), 0);
    // Giving the area a size hands the focus to the active tab without a new activation.
    ASSERT_TRUE(comando("casca_definir_area_conversa", {{"x", 240}, {"y", 48}, {"largura", 1040}, {"altura", 752}}).ok());
    EXPECT_GT(plataforma.webview_simulada("b")->focos(), 0);
    EXPECT_EQ(plataforma.webview_simulada("a")->focos(), 0);  // not the active tab
}

TEST_F(CascaTeste, NotificacaoDaPaginaLevaOApelidoEAbreAConversa) {
    abrir_casca();
    abrir({"a", "b"});
    ASSERT_TRUE(comando("aba_apelidar", {{"contaId", "b"}, {"apelido", "Vendas"}}).ok());
    int cliques_na_pagina = 0;
    for (const char* conta : {"a", "b"})
        plataforma.webview_simulada(conta)->politica()->notificar({"Cliente Joana", "Oi, tem em azul?", [&] { ++cliques_na_pagina; }});
    ASSERT_EQ(plataforma.notificacoes.size(), 2u);
    EXPECT_EQ(plataforma.notificacoes[0].titulo, "🔴 Numero 1: Cliente Joana");
    EXPECT_EQ(plataforma.notificacoes[1].titulo, "🟠 Vendas: Cliente Joana");
    EXPECT_EQ(plataforma.notificacoes[1].corpo, "Oi, tem em azul?");

    ASSERT_TRUE(comando("aba_ativar", {{"contaId", "b"}}).ok());
    plataforma.notificacoes[0].ao_clicar();
    EXPECT_EQ(ativa(), "a");
    EXPECT_EQ(plataforma.eventos.back().nome, "abas://abrir-conversa");
    EXPECT_EQ(cliques_na_pagina, 1);  // the page opens that chat
}

TEST_F(CascaTeste, PoliticaDaWebviewDaConta) {
    abrir_casca();
    abrir({"a"});
    auto politica = plataforma.webview_simulada("a")->politica();
    ASSERT_TRUE(politica);
    // An origin is scheme, host and port, so the path "/wa/" of the configured address is not part
    // of it.
    EXPECT_EQ(politica->origens_com_notificacoes, (std::vector<std::string>{"http://localhost:9"}));
    EXPECT_EQ(politica->navegar({"http://localhost:9/wa/?x", false}), plataforma::DestinoDaNavegacao::na_webview);
    EXPECT_EQ(politica->navegar({"https://loja.exemplo/", true}), plataforma::DestinoDaNavegacao::no_navegador);
    // Permission depends on the kind of device as well as on the origin: the same page may use the
    // microphone but not the camera.
    EXPECT_TRUE(politica->permitir({plataforma::TipoDePermissao::microfone, "http://localhost:9/wa/"}));
    EXPECT_FALSE(politica->permitir({plataforma::TipoDePermissao::camera, "http://localhost:9/wa/"}));
    EXPECT_FALSE(politica->ferramentas_de_desenvolvedor);

    // A download lands in the Downloads folder under a name of its own, is logged once and
    // announced; the announcement opens the folder.
    plataforma.downloads = dados / "Baixados";
    // Occupies the name the download will ask for. "../foto.jpg" is cut down to its last part,
    // which keeps the file inside the folder, and since "foto.jpg" is taken the result is "foto
    // (1).jpg".
    teste::escrever(plataforma.downloads / "foto.jpg", "antiga");
    auto destino = politica->baixar({"blob:http://localhost:9/1", "../foto.jpg"});
    ASSERT_TRUE(destino);
    EXPECT_EQ(*destino, plataforma.downloads / "foto (1).jpg");
    teste::CapturaDeLog log;
    politica->ao_terminar_download(*destino, true);
    EXPECT_TRUE(log.tem("[miru][casca] download salvo em " + destino->string()));
    ASSERT_EQ(plataforma.notificacoes.size(), 1u);
    EXPECT_EQ(plataforma.notificacoes[0].titulo, "Download concluido");
    EXPECT_EQ(plataforma.notificacoes[0].corpo, "foto (1).jpg");
    plataforma.notificacoes[0].ao_clicar();
    EXPECT_EQ(plataforma.enderecos_no_navegador, (std::vector<std::string>{webview::endereco_de_arquivo(plataforma.downloads)}));
    // The file that was there first must keep its content.
    EXPECT_EQ(teste::ler(plataforma.downloads / "foto.jpg"), "antiga");

    // An interrupted one leaves no empty file; no Downloads folder refuses.
    auto outro = politica->baixar({"http://localhost:9/a.pdf", "a.pdf"});
    ASSERT_TRUE(outro);
    // `false` reports that the download did not finish; whatever stands at the destination is
    // removed.
    politica->ao_terminar_download(*outro, false);
    EXPECT_FALSE(std::filesystem::exists(*outro));
    plataforma.downloads.clear();
    EXPECT_FALSE(politica->baixar({"http://localhost:9/a.pdf", "a.pdf"}));

    // The first tab had the tools off. The variable is set now and a new tab is opened, since the
    // policy takes the value when a view is set up.
    ambiente.definir("MIRU_CLIENTE_DEVTOOLS", "1");
    abrir({"b"});
    EXPECT_TRUE(plataforma.webview_simulada("b")->politica()->ferramentas_de_desenvolvedor);
}

}  // namespace
}  // namespace miru::casca

namespace miru::casca {
namespace {

// A page whose process dies comes back by itself, a few times; the backend never hears an ATIVA
// for a page that is gone, and no command is left without an answer.
class PaginaQueCai : public CascaTeste {
protected:
    PaginaQueCai() {
        casca.webviews().definir_relogio([this] { return agora; });
        casca.webviews().definir_agendador([this](auto espera, std::function<void()> tarefa) {
            esperas.push_back(espera);
            relogios.push_back(std::move(tarefa));
        });
        abrir_casca();
        abrir({"a"});
        wv = plataforma.webview_simulada("a");
        wv->postar(pronto);
        wv->postar(R"({"tipo":"pronta","dados":"5511"})");
        fila();
    }
    void rotear(const std::string& id) {
        canal::rotear_comando(R"({"tipo":"comando","comandoId":")" + id +
                                  R"(","contaId":"a","metodo":"statusSessao"})",
                              casca.operacoes_de_roteamento());
        plataforma.executar_fila();
    }
    json aba() { return lista().at(0); }

    const std::string pronto = R"({"tipo":"miru:canal-pronto","dados":null})";
    std::chrono::steady_clock::time_point agora{};
    std::vector<std::chrono::steady_clock::duration> esperas;
    std::vector<std::function<void()>> relogios;
    std::shared_ptr<plataforma::WebviewSimulada> wv;
};

TEST_F(PaginaQueCai, RecarregaAteTresVezesEmCincoMinutosDepoisPara) {
    using plataforma::FimDoProcesso;
    teste::CapturaDeLog log;
    rotear("c1");  // taken by the page that is about to die
    ASSERT_EQ(wv->scripts_executados().size(), 1u);

    wv->terminar_processo(FimDoProcesso::falha);
    EXPECT_EQ(wv->recargas(), 1);
    EXPECT_EQ(aba()["estado"], "conectando");
    const auto depois_da_queda = fila();
    ASSERT_EQ(depois_da_queda.size(), 2u);
    EXPECT_EQ(depois_da_queda[0],
              R"({"comandoId":"c1","resultado":{"erro":{"codigo":"DESCONHECIDO","detalhe":"a pagina da conta foi recarregada"},"ok":false},"tipo":"resposta"})");
    EXPECT_NE(depois_da_queda[1].find(R"("status":"CONECTANDO")"), std::string::npos);
    const auto reenvio = alcas.estado_do_canal->ultimos_status();
    ASSERT_EQ(reenvio.size(), 1u);
    EXPECT_EQ(reenvio[0].find("ATIVA"), std::string::npos) << reenvio[0];
    EXPECT_TRUE(log.esperar("[miru][casca] pagina da conta a: processo terminou (falha); recarregando"));

    // The new page's dispatcher is not there yet: a command waits for it, then runs.
    rotear("c2");
    EXPECT_EQ(wv->scripts_executados().size(), 1u);
    wv->postar(pronto);
    ASSERT_EQ(wv->scripts_executados().size(), 2u);
    EXPECT_NE(wv->scripts_executados()[1].find("\"c2\""), std::string::npos);

    agora += std::chrono::minutes(2);
    wv->terminar_processo(FimDoProcesso::falha);
    agora += std::chrono::minutes(2);
    wv->terminar_processo(FimDoProcesso::falha);
    EXPECT_EQ(wv->recargas(), 3);
    // The fourth within five minutes of the first two: no more reloading by itself.
    agora += std::chrono::seconds(59);
    wv->terminar_processo(FimDoProcesso::memoria);
    EXPECT_EQ(wv->recargas(), 3);
    EXPECT_EQ(aba()["estado"], "parou");
    EXPECT_EQ(aba()["motivoParada"], "memoria");
    EXPECT_TRUE(log.esperar(
        "[miru][casca] pagina da conta a: processo terminou (limite de memoria); parada apos 3 recargas em 5 min"));
    // Stopped means stopped, also once the window has passed.
    agora += std::chrono::minutes(10);
    wv->terminar_processo(FimDoProcesso::falha);
    EXPECT_EQ(wv->recargas(), 3);

    // The seller's reload brings it back and starts the count again.
    ASSERT_TRUE(comando("aba_recarregar", {{"contaId", "a"}}).ok());
    EXPECT_EQ(wv->recargas(), 4);
    EXPECT_EQ(aba()["estado"], "conectando");
    EXPECT_FALSE(aba().contains("motivoParada"));
    EXPECT_TRUE(log.esperar("[miru][casca] pagina da conta a: recarregada a pedido"));
    wv->terminar_processo(FimDoProcesso::falha);
    EXPECT_EQ(wv->recargas(), 5);
    EXPECT_FALSE(comando("aba_recarregar", {{"contaId", "outra"}}).ok());
}

TEST_F(PaginaQueCai, QuedasEspacadasNuncaParam) {
    for (int i = 0; i < 10; ++i) {
        agora += std::chrono::minutes(2);
        wv->terminar_processo(plataforma::FimDoProcesso::falha);
    }
    EXPECT_EQ(wv->recargas(), 10);
    EXPECT_EQ(aba()["estado"], "conectando");
}

TEST_F(PaginaQueCai, PaginaCaladaTrintaSegundosEEncerrada) {
    teste::CapturaDeLog log;
    // Silent, then answering again before its time: nothing is ended. The 30 s count from when
    // the page went silent (the unanswered question's age when the silence was seen).
    using std::chrono::seconds;
    const std::pair<seconds, seconds> calada_e_espera[] = {{seconds(0), seconds(30)},
                                                           {seconds(5), seconds(25)},
                                                           {seconds(45), seconds(0)}};
    for (const auto& [calada, espera] : calada_e_espera) {
        SCOPED_TRACE(calada.count());
        const std::size_t antes = esperas.size();
        wv->mudar_resposta(false, calada);
        ASSERT_EQ(esperas.size(), antes + 1);
        EXPECT_EQ(esperas.back(), espera);
        wv->mudar_resposta(true);
        relogios.back()();
        EXPECT_EQ(wv->encerramentos(), 0);
    }

    // Silent for good: ended, and the end that follows is the silence's.
    const std::size_t antes = esperas.size();
    wv->mudar_resposta(false);
    wv->mudar_resposta(false);  // said again: one wait
    ASSERT_EQ(esperas.size(), antes + 1);
    relogios.back()();
    EXPECT_EQ(wv->encerramentos(), 1);
    EXPECT_TRUE(log.esperar("[miru][casca] pagina da conta a: sem resposta ha 30 s; encerrando o processo"));
    wv->terminar_processo(plataforma::FimDoProcesso::encerrado);
    EXPECT_EQ(wv->recargas(), 1);
    EXPECT_TRUE(log.esperar("[miru][casca] pagina da conta a: processo terminou (sem resposta); recarregando"));
    EXPECT_EQ(aba()["estado"], "conectando");
}

TEST_F(PaginaQueCai, AbaFechadaNaoEVigiada) {
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "a"}, {"deslogar", false}}).ok());
    plataforma.executar_fila();
    wv->terminar_processo(plataforma::FimDoProcesso::falha);
    EXPECT_EQ(wv->recargas(), 0);
    EXPECT_TRUE(lista().empty());
}

}  // namespace
}  // namespace miru::casca
