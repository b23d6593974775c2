/*
 * Runs the composed application against a simulated platform and checks what a user or the backend
 * would notice: windows, tray, served pages, forwarded requests and channel state. A test sets up
 * the environment variables and the token file, installs and prepares the application, then acts
 * through the platform (a tray choice, a page request, a view message) or through a command. The
 * platform records calls, events and forwarded requests, and the expectations read those records.
 * The token must be in place before preparation, because that step chooses between the login
 * window and the main one.
 */
#include "main/aplicacao.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "apoio/apoio.h"
#include "apoio/tabela.h"
#include "apoio/captura_de_log.h"
#include "atualizacao/lancamento.h"
#include "servicos/manifesto.h"
#include "plataforma/simulada/simulada.h"

namespace miru {
namespace {

constexpr const char* kApp = plataforma::Plataforma::kOrigemDoApp;

using plataforma::PlataformaSimulada;

// Gives each test its own data folder and platform. The application is declared last and so
// destroyed first, while the platform, the runtime and the tables it was handed still exist.
class Preparacao : public ::testing::Test {
protected:
    // The data folder is set and any token inherited from the developer's environment removed
    // before the application is built, so a test starts without a token unless it writes one.
    Preparacao() {
        plataforma.dados = pasta.caminho();
        ambiente.remover("MIRU_CLIENTE_TOKEN");
        aplicacao.emplace(plataforma, runtime, Embutidos{paginas.span(), icones.span()});
    }
    std::filesystem::path arquivo_do_token() const {
        return pasta.caminho() / std::string(manifesto::kIdDoApp) / "token-canal";
    }
    // Installs and then prepares, in that order. Tests that have already installed call preparar
    // on the application itself.
    Resultado<void> preparar() {
        aplicacao->instalar();
        return aplicacao->preparar();
    }

    teste::PastaTemporaria pasta;
    teste::Ambiente ambiente;
    teste::Tabela paginas{{{"/index.html", "entrada"}}};
    // The default icon has to be in this table: with an empty one, preparation fails, as
    // FalhasDaPreparacao shows.
    teste::Tabela icones{{{"/32x32.png", "\x89PNG"}}};
    RuntimeAssincrono runtime{1};
    PlataformaSimulada plataforma;
    // Optional so that construction can wait for the body of the constructor, after the platform
    // and the environment are set.
    std::optional<Aplicacao> aplicacao;
};

TEST_F(Preparacao, SemTokenAbreLoginEBandeja) {
    ASSERT_TRUE(preparar().ok());
    auto login = plataforma.janela_simulada("login");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->opcoes().titulo, "Entrar no MIRU");
    EXPECT_EQ(login->opcoes().largura, 460);
    EXPECT_EQ(login->opcoes().altura, 580);
    EXPECT_EQ(login->opcoes().largura_minima, 380);
    EXPECT_EQ(login->opcoes().altura_minima, 480);
    EXPECT_TRUE(login->visivel());
    EXPECT_EQ(plataforma.webview_simulada("login")->opcoes().url, "miru://app/login.html");
    EXPECT_FALSE(plataforma.janela("casca"));
    ASSERT_TRUE(plataforma.bandeja);
    EXPECT_EQ(plataforma.bandeja->id, "principal");
    EXPECT_EQ(plataforma.bandeja->dica, "MIRU");
    ASSERT_EQ(plataforma.bandeja->itens.size(), 3u);
    EXPECT_EQ(plataforma.bandeja->itens[0].id, "abrir");
    EXPECT_EQ(plataforma.bandeja->itens[0].texto, "Abrir o MIRU");
    EXPECT_EQ(plataforma.bandeja->itens[1].id, "sair");
    EXPECT_EQ(plataforma.bandeja->itens[1].texto, "Fechar o MIRU");
    EXPECT_EQ(plataforma.bandeja->itens[2].id, "registros");
    EXPECT_EQ(plataforma.bandeja->itens[2].texto, "Abrir a pasta de registros");
}

TEST_F(Preparacao, BandejaAbreAPastaDeRegistros) {
    ASSERT_TRUE(preparar().ok());
    const auto registros = pasta.caminho() / std::string(manifesto::kIdDoApp) / "registros";
    plataforma.escolher_na_bandeja("registros");
    // The folder must exist once the item has been chosen, since the file manager is handed its
    // address.
    EXPECT_TRUE(std::filesystem::is_directory(registros));
    ASSERT_EQ(plataforma.enderecos_no_navegador.size(), 1u);
    EXPECT_TRUE(plataforma.enderecos_no_navegador[0].starts_with("file://")) << plataforma.enderecos_no_navegador[0];
    EXPECT_TRUE(plataforma.enderecos_no_navegador[0].ends_with("/registros")) << plataforma.enderecos_no_navegador[0];
    // No exit code means the application is still running: this item must not act like "sair".
    EXPECT_FALSE(plataforma.codigo_de_saida);
}

TEST_F(Preparacao, TokenDoArquivoAbreACasca) {
    // The spaces and the line break around the token must not stop it from counting as one.
    teste::escrever(arquivo_do_token(), "  tok-arquivo\n");
    ASSERT_TRUE(preparar().ok());
    auto casca = plataforma.janela_simulada("casca");
    ASSERT_TRUE(casca);
    EXPECT_EQ(casca->opcoes().titulo, "MIRU");
    EXPECT_EQ(casca->opcoes().largura, 1280);
    EXPECT_EQ(casca->opcoes().altura, 800);
    EXPECT_EQ(casca->opcoes().largura_minima, 1024);
    EXPECT_EQ(casca->opcoes().altura_minima, 640);
    auto interface = plataforma.webview_simulada("casca");
    ASSERT_TRUE(interface);
    EXPECT_EQ(interface->opcoes().url, "miru://app/index.html");
    EXPECT_TRUE(interface->opcoes().segue_a_janela);
    EXPECT_EQ(interface->retangulo(), (plataforma::Retangulo{0, 0, 1280, 800}));
    EXPECT_FALSE(plataforma.janela("login"));
    EXPECT_TRUE(plataforma.bandeja);
}

// The environment variable wins over the file, and a blank or unreadable value counts as absent
// instead of hiding the other source. With "   " in the variable and "tok-arquivo" in the file,
// the main window opens and the log names the file. With " " and no file, the login opens.
TEST_F(Preparacao, EscolhaDoToken) {
    struct Caso {
        const char* nome;
        std::optional<std::string> variavel;
        std::optional<std::string> arquivo;
        bool casca;
        const char* origem;  // how the start's line names it
    };
    const Caso casos[] = {
        {"nada: login", std::nullopt, std::nullopt, false, "sem token (janela de login)"},
        {"variavel so com espacos: o arquivo decide", "   ", "tok-arquivo", true, "token do arquivo token-canal"},
        {"variavel em branco e sem arquivo: login", " ", std::nullopt, false, "sem token (janela de login)"},
        {"arquivo em branco conta como ausente", std::nullopt, " \n\t", false, "sem token (janela de login)"},
        {"arquivo que nao e UTF-8 conta como ausente", std::nullopt, "tok\xff", false, "sem token (janela de login)"},
        {"variavel vence", "tok-var", "tok-arquivo", true, "token do ambiente"},
    };
    for (const auto& caso : casos) {
        teste::CapturaDeLog log;
        // Folder, platform and application are new in each round, so windows or files of one case
        // cannot satisfy the next.
        teste::PastaTemporaria pasta_do_caso;
        PlataformaSimulada p;
        p.dados = pasta_do_caso.caminho();
        teste::Ambiente amb;
        if (caso.variavel) amb.definir("MIRU_CLIENTE_TOKEN", *caso.variavel);
        const auto arquivo = pasta_do_caso.caminho() / std::string(manifesto::kIdDoApp) / "token-canal";
        if (caso.arquivo) teste::escrever(arquivo, *caso.arquivo);
        Aplicacao app(p, runtime, Embutidos{paginas.span(), icones.span()});
        app.instalar();
        ASSERT_TRUE(app.preparar().ok()) << caso.nome;
        EXPECT_EQ(static_cast<bool>(p.janela("casca")), caso.casca) << caso.nome;
        EXPECT_EQ(static_cast<bool>(p.janela("login")), !caso.casca) << caso.nome;
        if (caso.arquivo) {
            // Reading must not trim, rewrite or delete the file, even when its content is blank or
            // is not UTF-8.
            EXPECT_EQ(teste::ler(arquivo), *caso.arquivo) << caso.nome << ": file untouched";
        }
        const auto partida = log.comecando_com("[miru] MIRU Cliente ");
        ASSERT_EQ(partida.size(), 1u) << caso.nome;
        EXPECT_EQ(partida[0], "[miru] MIRU Cliente " + std::string(manifesto::versao()) + " iniciando em " +
                                  atualizacao::alvo_da_compilacao() + " com motor simulado; " + caso.origem)
            << caso.nome;
        // The usable tokens in the table share the prefix "tok-", so one search per line shows
        // whether any of them leaked into the log. The origin texts do not contain it.
        for (const auto& linha : log.linhas()) EXPECT_EQ(linha.find("tok-"), std::string::npos) << linha;
    }
}

TEST_F(Preparacao, FalhasDaPreparacao) {
    teste::Tabela sem_icones(std::map<std::string, std::string>{});
    // A separate platform takes the missing icon case, so the fixture's own is still unused when
    // the window failure is tried.
    PlataformaSimulada p;
    Aplicacao app(p, runtime, Embutidos{paginas.span(), sem_icones.span()});
    app.instalar();
    auto r = app.preparar();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro(), "icone padrao ausente");

    plataforma.falha_ao_criar_janela = "sem janela";
    auto j = preparar();
    ASSERT_FALSE(j.ok());
    EXPECT_EQ(j.erro(), "sem janela");
    // A failed window leaves no tray behind, so the user does not get an icon for an application
    // that did not start.
    EXPECT_FALSE(plataforma.bandeja);
}

TEST_F(Preparacao, BandejaAbrirTrazACascaPrimeiro) {
    teste::escrever(arquivo_do_token(), "tok");
    ASSERT_TRUE(preparar().ok());
    // With a token only the main window opens, so the login is created by hand to have both
    // present and make the choice between them matter.
    ASSERT_TRUE(plataforma.criar_janela({"login", "Entrar no MIRU", 460, 580, 380, 480}).ok());
    // Drops the calls made during startup, so the comparison covers just what the tray choice
    // caused.
    plataforma.chamadas.clear();
    plataforma.escolher_na_bandeja("abrir");
    EXPECT_EQ(plataforma.chamadas,
              (std::vector<std::string>{"mostrar janela casca", "focar janela casca"}));
}

TEST_F(Preparacao, SegundaPartidaNoLoginTrazOLogin) {
    ASSERT_TRUE(preparar().ok());
    plataforma.chamadas.clear();
    aplicacao->segunda_partida();
    EXPECT_EQ(plataforma.chamadas,
              (std::vector<std::string>{"mostrar janela login", "focar janela login"}));
}

TEST_F(Preparacao, BandejaSairDestroiJanelasESaiComZero) {
    ASSERT_TRUE(preparar().ok());
    // An id the menu does not know must be ignored, not taken for an exit.
    plataforma.escolher_na_bandeja("desconhecido");
    EXPECT_FALSE(plataforma.codigo_de_saida);
    plataforma.escolher_na_bandeja("sair");
    EXPECT_FALSE(plataforma.janela("login"));
    EXPECT_EQ(plataforma.codigo_de_saida, 0);
    // The exit is the last call recorded, so the windows are destroyed before the platform is told
    // to stop.
    EXPECT_EQ(plataforma.chamadas.back(), "sair 0");
}

TEST_F(Preparacao, PaginasServidasPelaPlataforma) {
    ASSERT_TRUE(preparar().ok());
    // The table holds only "/index.html", yet "/login.html" answers 200 with that same content:
    // both addresses lead to one entry page.
    auto r = plataforma.pedir_pagina({"GET", "/login.html", {}, {}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->corpo, "entrada");
}

// The base address changes between two requests without a restart, and each must go where the
// variable pointed when it was made. Answers are held back until the test gives them, which shows
// that the page waits for the backend.
TEST_F(Preparacao, PedidosV1VaoAoBackendComOEnderecoLidoACadaPedido) {
    ASSERT_TRUE(preparar().ok());
    std::vector<Resultado<plataforma::RespostaDePagina>> respostas;
    auto guardar = [&](Resultado<plataforma::RespostaDePagina> r) { respostas.push_back(std::move(r)); };

    ambiente.definir("MIRU_CLIENTE_API_URL", "http://127.0.0.1:8080");
    plataforma.pedir_pagina({"POST", "/v1/auth/login", {{"Cookie", "x=1"}, {"Accept", "*/*"}}, "{}", kApp}, guardar);
    ambiente.definir("MIRU_CLIENTE_API_URL", "https://api.exemplo.com.br/base/");
    plataforma.pedir_pagina({"GET", "/v1/me?x=1", {}, {}, kApp}, guardar);
    ASSERT_EQ(plataforma.encaminhados.size(), 2u);
    EXPECT_EQ(plataforma.encaminhados[0].endereco, "http://127.0.0.1:8080/v1/auth/login");
    EXPECT_EQ(plataforma.encaminhados[0].pedido.corpo, "{}");
    using Cabecalhos = std::vector<std::pair<std::string, std::string>>;
    // The page's Cookie header is dropped on the way out while Accept passes.
    EXPECT_EQ(plataforma.encaminhados[0].pedido.cabecalhos, (Cabecalhos{{"Accept", "*/*"}}));
    // The base ends in a slash and the path begins with one, but they join with a single slash and
    // the query is kept.
    EXPECT_EQ(plataforma.encaminhados[1].endereco, "https://api.exemplo.com.br/base/v1/me?x=1");

    // The type is left empty here, so "application/json" below can only come from the Content-Type
    // header. Set-Cookie must not reach the page, hence the empty header list. The 401 is an
    // answer like any other, not an error.
    plataforma.encaminhados[0].responder(plataforma::RespostaDePagina{
        401, "", {{"Content-Type", "application/json"}, {"Set-Cookie", "r=segredo; HttpOnly"}}, "{}"});
    plataforma.encaminhados[1].responder(erro("conexao recusada"));
    ASSERT_EQ(respostas.size(), 2u);
    ASSERT_TRUE(respostas[0].ok());
    EXPECT_EQ(respostas[0]->status, 401);
    EXPECT_EQ(respostas[0]->tipo, "application/json");
    EXPECT_TRUE(respostas[0]->cabecalhos.empty());
    EXPECT_FALSE(respostas[1].ok());

    // A file of the page is never sent anywhere; a bad base address fails like a network error.
    ASSERT_TRUE(plataforma.pedir_pagina({"GET", "/v1x", {}, {}}).ok());
    ambiente.definir("MIRU_CLIENTE_API_URL", "ftp://x");
    plataforma.pedir_pagina({"GET", "/v1/me", {}, {}, kApp}, guardar);
    ASSERT_EQ(respostas.size(), 3u);
    EXPECT_EQ(respostas[2].erro(), "MIRU_CLIENTE_API_URL precisa comecar com http:// ou https://");
    // Still 2: neither the page file nor the request with the bad base address was forwarded.
    EXPECT_EQ(plataforma.encaminhados.size(), 2u);
}

TEST_F(Preparacao, SoODocumentoDoAppChegaAoBackend) {
    // A foreign page that got into an app view (or a request whose view is unknown) would ride
    // on the seller's backend cookies.
    ASSERT_TRUE(preparar().ok());
    ambiente.definir("MIRU_CLIENTE_API_URL", "http://127.0.0.1:8080");
    teste::CapturaDeLog log;
    for (const char* origem : {"http://atacante.exemplo", "", "miru://app.exemplo", "https://web.whatsapp.com"}) {
        // Optional, to tell a request that was refused from one that was left without any answer.
        std::optional<Resultado<plataforma::RespostaDePagina>> resposta;
        plataforma.pedir_pagina({"GET", "/v1/me", {}, {}, origem},
                                [&](Resultado<plataforma::RespostaDePagina> r) { resposta = std::move(r); });
        ASSERT_TRUE(resposta) << origem;
        EXPECT_FALSE(resposta->ok()) << origem;
    }
    EXPECT_TRUE(plataforma.encaminhados.empty());
    EXPECT_TRUE(log.tem("[miru] pedido da pagina ao backend recusado: origem http://atacante.exemplo"));
    // The app's own files are still served to any view of the scheme.
    EXPECT_TRUE(plataforma.pedir_pagina({"GET", "/login.html", {}, {}, "http://atacante.exemplo"}).ok());
}

TEST_F(Preparacao, SairDaContaApagaOsCookiesDoBackendDoJarroDoHost) {
    aplicacao->instalar();
    ASSERT_TRUE(preparar().ok());
    ambiente.definir("MIRU_CLIENTE_API_URL", "https://api.exemplo.com.br/base/");
    auto r = aplicacao->comandos().invocar({"app_apagar_cookies", json::object(), "casca", "miru://app"});
    ASSERT_TRUE(r.ok()) << r.erro();
    EXPECT_EQ(*r, nullptr);
    // The address is the configured base joined with the refresh route. Other calls may be
    // recorded around it, so the list is searched instead of compared whole.
    EXPECT_NE(std::find(plataforma.chamadas.begin(), plataforma.chamadas.end(),
                        "apagar_cookies_do_backend https://api.exemplo.com.br/base/v1/auth/refresh"),
              plataforma.chamadas.end());
}

// The tray and the channel's state as the composed application wires them, the channel
// pointed at a port where nothing listens.
class NumerosNaBandeja : public Preparacao {
protected:
    // The channel address is set before installing, so the application does not contact a real
    // server. With nobody answering, the state changes only when a test changes it.
    NumerosNaBandeja() {
        ambiente.definir("MIRU_CLIENTE_CANAL_URL", "ws://127.0.0.1:9/v1/canal-cliente");
        aplicacao->instalar();
    }
    // Calls preparar on the application directly, because the constructor has already installed
    // it.
    void abrir_com_token() {
        teste::escrever(arquivo_do_token(), "tok");
        ASSERT_TRUE(aplicacao->preparar().ok());
    }
    Resultado<json> comando(const std::string& nome, json args = json::object()) {
        return aplicacao->comandos().invocar({nome, std::move(args), "casca", "miru://app"});
    }
    // Writes each item as "id|text". A separator has neither, so it shows up as a lone "|".
    std::vector<std::string> itens() {
        std::vector<std::string> saida;
        for (const auto& item : plataforma.bandeja->itens) saida.push_back(item.id + "|" + item.texto);
        return saida;
    }
};

TEST_F(NumerosNaBandeja, UmItemPorNumeroEAEscolhaLevaAAba) {
    abrir_com_token();
    auto& casca = aplicacao->casca();
    ASSERT_TRUE(casca.abrir_aba("a", std::string("Loja Centro")).ok());
    ASSERT_TRUE(casca.abrir_aba("b", std::nullopt).ok());
    // Runs the work queued for the UI thread before the views of the two accounts are looked up
    // and used.
    plataforma.executar_fila();
    // The ready message puts account "a" on the air and the title gives its unread count: "(3)
    // WhatsApp" counts as 3. Account "b" sends nothing and stays connecting, so the tip reads 1 of
    // 2. It was opened without a name and is shown as "Numero 2".
    plataforma.webview_simulada("a")->postar(R"({"tipo":"pronta","dados":"5511987654321"})");
    plataforma.webview_simulada("a")->mudar_titulo("(3) WhatsApp");

    EXPECT_EQ(plataforma.bandeja->dica, "MIRU — 3 mensagens nao lidas · 1 de 2 numeros no ar");
    EXPECT_EQ(itens(), (std::vector<std::string>{"conta:a|🔴 Loja Centro — No ar · 3 nao lidas",
                                                 "conta:b|🟠 Numero 2 — Conectando", "|", "abrir|Abrir o MIRU",
                                                 "sair|Fechar o MIRU", "registros|Abrir a pasta de registros"}));
    EXPECT_EQ(plataforma.janela_simulada("casca")->titulo(), "MIRU (3)");

    // Cleared so that the last event checked below comes from the tray choice.
    plataforma.eventos.clear();
    plataforma.escolher_na_bandeja("conta:a");
    auto lista = *comando("abas_listar");
    EXPECT_EQ(lista[0]["ativa"], true);
    ASSERT_FALSE(plataforma.eventos.empty());
    EXPECT_EQ(plataforma.eventos.back().nome, "abas://abrir-conversa");

    // A number that has gone: its item leaves the menu, and a late choice of it changes nothing.
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "a"}, {"deslogar", false}}).ok());
    // It keeps the number it opened with, as the tab bar does, though it now stands first.
    EXPECT_EQ(itens().front(), "conta:b|🟠 Numero 2 — Conectando");
    // The 3 unread messages left with "a", so the count is back to none, and the total is now one,
    // written in the singular.
    EXPECT_EQ(plataforma.bandeja->dica, "MIRU — nenhuma mensagem nao lida · 0 de 1 numero no ar");
    plataforma.escolher_na_bandeja("conta:a");
    EXPECT_EQ((*comando("abas_listar")).size(), 1u);
}

TEST_F(NumerosNaBandeja, EstadoDoCanalParaAPagina) {
    // Before preparation there is no channel, and the command must answer with an error instead of
    // a made-up state.
    auto antes = comando("canal_estado");
    ASSERT_FALSE(antes.ok());
    EXPECT_EQ(antes.erro(), "canal nao iniciado");

    abrir_com_token();
    auto inicio = comando("canal_estado");
    ASSERT_TRUE(inicio.ok());
    EXPECT_EQ((*inicio)["conectado"], false);
    EXPECT_TRUE((*inicio)["desde"].is_string());
    EXPECT_FALSE(inicio->contains("rejeitado"));

    auto& ligacao = aplicacao->ligacao();
    const auto instante = std::chrono::sys_days{std::chrono::year{2026} / 12 / 14} + std::chrono::hours{21};
    plataforma.eventos.clear();
    ligacao.mudar({.conectado = true, .desde = instante});
    // The event for the page goes through the UI queue, so it is there to be checked only after
    // the queue has run.
    plataforma.executar_fila();
    const json conectado{{"conectado", true}, {"desde", "2026-12-14T21:00:00Z"}};
    EXPECT_EQ(*comando("canal_estado"), conectado);
    ASSERT_EQ(plataforma.eventos.size(), 1u);
    EXPECT_EQ(plataforma.eventos[0].nome, "canal://estado");
    EXPECT_EQ(plataforma.eventos[0].carga, conectado);

    // The rejection comes 5 seconds in and a plain disconnection follows at 9. The later change is
    // ignored: "desde" stays at second 05, "rejeitado" stays true, and only one event joins the
    // earlier one, making 2.
    ligacao.mudar({.rejeitado = true, .desde = instante + std::chrono::seconds{5}});
    ligacao.mudar({.desde = instante + std::chrono::seconds{9}});
    plataforma.executar_fila();
    const json rejeitado{{"conectado", false}, {"desde", "2026-12-14T21:00:05Z"}, {"rejeitado", true}};
    EXPECT_EQ(*comando("canal_estado"), rejeitado) << "a rejection stays for the life of the process";
    EXPECT_EQ(plataforma.eventos.back().carga, rejeitado);
    EXPECT_EQ(plataforma.eventos.size(), 2u);
}

}  // namespace
}  // namespace miru
