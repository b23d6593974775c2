// The tray and the channel's state as the composed application wires them.
#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "apoio/tabela.h"
#include "main/aplicacao.h"
#include "servicos/manifesto.h"
#include "plataforma/simulada/simulada.h"

namespace miru {
namespace {

using plataforma::PlataformaSimulada;

// Builds the whole application over a simulated platform, so a test can act on a webview or the
// tray and read the outcome from the platform's recorded state.
class NumerosNaBandeja : public ::testing::Test {
protected:
    // The data folder and the environment are set before the application is built. The token
    // variable is removed so that one set on the developer's machine cannot stand in for the file
    // written by abrir_com_token().
    NumerosNaBandeja() {
        plataforma.dados = pasta.caminho();
        ambiente.remover("MIRU_CLIENTE_TOKEN");
        ambiente.definir("MIRU_CLIENTE_CANAL_URL", "ws://127.0.0.1:9/v1/canal-cliente");
        aplicacao.emplace(plataforma, runtime, Embutidos{paginas.span(), icones.span()});
        aplicacao->instalar();
    }
    // The token file has to exist before preparar() runs. A failed ASSERT here ends just this
    // helper, not the test that called it.
    void abrir_com_token() {
        teste::escrever(pasta.caminho() / std::string(manifesto::kIdDoApp) / "token-canal", "tok");
        ASSERT_TRUE(aplicacao->preparar().ok());
    }
    Resultado<json> comando(const std::string& nome, json args = json::object()) {
        return aplicacao->comandos().invocar({nome, std::move(args), "casca", "miru://app"});
    }
    // Flattens each item to "id|text" so the whole menu compares as one list. The entry between
    // the numbers and the fixed actions has neither, and shows up as "|".
    std::vector<std::string> itens() {
        std::vector<std::string> saida;
        for (const auto& item : plataforma.bandeja->itens) saida.push_back(item.id + "|" + item.texto);
        return saida;
    }

    teste::PastaTemporaria pasta;
    teste::Ambiente ambiente;
    teste::Tabela paginas{{{"/index.html", "entrada"}}};
    teste::Tabela icones{{{"/32x32.png", "\x89PNG"}}};
    RuntimeAssincrono runtime{1};
    PlataformaSimulada plataforma;
    // Declared last and so destroyed first, while the platform, runtime and tables it was built
    // from still exist.
    std::optional<Aplicacao> aplicacao;
};

TEST_F(NumerosNaBandeja, UmItemPorNumeroEAEscolhaLevaAAba) {
    abrir_com_token();
    auto& casca = aplicacao->casca();
    ASSERT_TRUE(casca.abrir_aba("a", std::string("Loja Centro")).ok());
    ASSERT_TRUE(casca.abrir_aba("b", std::nullopt).ok());
    plataforma.executar_fila();
    // This message puts "a" on air while "b" stays connecting, hence "1 de 2". The unread count
    // comes from the title set next: "(3) WhatsApp" yields 3 in the tip, the item and the shell's
    // title.
    plataforma.webview_simulada("a")->postar(R"({"tipo":"pronta","dados":"5511987654321"})");
    plataforma.webview_simulada("a")->mudar_titulo("(3) WhatsApp");

    EXPECT_EQ(plataforma.bandeja->dica, "MIRU — 3 mensagens não lidas · 1 de 2 números no ar");
    // "b" was opened without a name, so it is labelled by its position in the list.
    EXPECT_EQ(itens(), (std::vector<std::string>{"conta:a|Loja Centro — No ar · 3 não lidas",
                                                 "conta:b|Número 2 — Conectando", "|", "abrir|Abrir o MIRU",
                                                 "sair|Fechar o MIRU"}));
    EXPECT_EQ(plataforma.janela_simulada("casca")->titulo(), "MIRU (3)");

    // Cleared so that the last event below can have come only from the tray choice.
    plataforma.eventos.clear();
    plataforma.escolher_na_bandeja("conta:a");
    auto lista = *comando("abas_listar");
    EXPECT_EQ(lista[0]["ativa"], true);
    ASSERT_FALSE(plataforma.eventos.empty());
    EXPECT_EQ(plataforma.eventos.back().nome, "abas://abrir-conversa");

    // A number that has gone: its item leaves the menu, and a late choice of it changes nothing.
    ASSERT_TRUE(comando("aba_remover", {{"contaId", "a"}, {"deslogar", false}}).ok());
    // With "a" gone, "b" moves up and its label changes from "Número 2" to "Número 1". The three
    // unread messages leave the total along with their number.
    EXPECT_EQ(itens().front(), "conta:b|Número 1 — Conectando");
    EXPECT_EQ(plataforma.bandeja->dica, "MIRU — nenhuma mensagem não lida · 0 de 1 número no ar");
    plataforma.escolher_na_bandeja("conta:a");
    EXPECT_EQ((*comando("abas_listar")).size(), 1u);
}

TEST_F(NumerosNaBandeja, EstadoDoCanalParaAPagina) {
    auto antes = comando("canal_estado");
    ASSERT_FALSE(antes.ok());
    EXPECT_EQ(antes.erro(), "canal nao iniciado");

    abrir_com_token();
    auto inicio = comando("canal_estado");
    ASSERT_TRUE(inicio.ok());
    EXPECT_EQ((*inicio)["conectado"], false);
    EXPECT_TRUE((*inicio)["desde"].is_string());
    // The key is left out until a rejection happens, rather than sent as false.
    EXPECT_FALSE(inicio->contains("rejeitado"));

    auto& ligacao = aplicacao->ligacao();
    // A fixed instant, midnight UTC plus 21 hours, makes the expected text exact:
    // "2026-12-14T21:00:00Z".
    const auto instante = std::chrono::sys_days{std::chrono::year{2026} / 12 / 14} + std::chrono::hours{21};
    plataforma.eventos.clear();
    ligacao.mudar(canal::SituacaoDoCanal::conectado, instante);
    plataforma.executar_fila();
    const json conectado{{"conectado", true}, {"desde", "2026-12-14T21:00:00Z"}};
    EXPECT_EQ(*comando("canal_estado"), conectado);
    ASSERT_EQ(plataforma.eventos.size(), 1u);
    EXPECT_EQ(plataforma.eventos[0].nome, "canal://estado");
    EXPECT_EQ(plataforma.eventos[0].carga, conectado);

    ligacao.mudar(canal::SituacaoDoCanal::rejeitado, instante + std::chrono::seconds{5});
    ligacao.mudar(canal::SituacaoDoCanal::desconectado, instante + std::chrono::seconds{9});
    // Two changes went in, but only one more event comes out. "desde" stays at second 5, that of
    // the rejection, and does not move to second 9 with the disconnection.
    plataforma.executar_fila();
    const json rejeitado{{"conectado", false}, {"desde", "2026-12-14T21:00:05Z"}, {"rejeitado", true}};
    EXPECT_EQ(*comando("canal_estado"), rejeitado) << "a rejection stays for the life of the process";
    EXPECT_EQ(plataforma.eventos.back().carga, rejeitado);
    EXPECT_EQ(plataforma.eventos.size(), 2u);
}

}  // namespace
}  // namespace miru
