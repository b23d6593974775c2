// The channel as the shell opens it: started once by abrir_casca with the chosen token, its
// commands routed through the operations the accounts shell connects, its rejection deleting the
// token file of the app data folder.
#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "apoio/servidor_ws.h"
#include "apoio/tabela.h"
#include "main/aplicacao.h"
#include "servicos/manifesto.h"
#include "plataforma/simulada/simulada.h"

namespace miru {
namespace {

class AbrirCasca : public ::testing::Test {
protected:
    AbrirCasca() {
        plataforma.dados = pasta.caminho();
        ambiente.remover("MIRU_CLIENTE_TOKEN");
        ambiente.definir("MIRU_CLIENTE_CANAL_URL", servidor.endereco());
        teste::escrever(arquivo_do_token(), "tok-guardado\n");
        aplicacao.emplace(plataforma, runtime, Embutidos{paginas.span(), icones.span()});
        aplicacao->instalar();
    }
    std::filesystem::path arquivo_do_token() const {
        return pasta.caminho() / std::string(manifesto::kIdDoApp) / "token-canal";
    }

    teste::CapturaDeLog log;
    teste::PastaTemporaria pasta;
    teste::Ambiente ambiente;
    teste::Tabela paginas{{{"/index.html", "entrada"}}};
    teste::Tabela icones{{{"/32x32.png", "\x89PNG"}}};
    teste::ServidorWs servidor;
    plataforma::PlataformaSimulada plataforma;
    RuntimeAssincrono runtime{1};
    std::optional<Aplicacao> aplicacao;
};

TEST_F(AbrirCasca, SemTokenNaoHaCanal) {
    std::filesystem::remove(arquivo_do_token());
    ASSERT_TRUE(aplicacao->preparar().ok());
    EXPECT_FALSE(aplicacao->canal());
    EXPECT_FALSE(log.tem("[miru][canal] configurado; conectando ao backend"));
}

// From the backend into an account page and back, through the accounts shell's operations.
TEST_F(AbrirCasca, ComandoVaiAPaginaERespostaVoltaAoBackend) {
    ASSERT_TRUE(aplicacao->preparar().ok());
    ASSERT_TRUE(aplicacao->canal());
    auto& conexao = servidor.aceitar();
    EXPECT_EQ(conexao.pedido().cabecalho("Authorization"), "Bearer tok-guardado");

    // No tab for the account yet: the command is dropped.
    conexao.enviar(R"({"tipo":"comando","comandoId":"0","contaId":"c1","metodo":"statusSessao"})");
    ASSERT_TRUE(teste::ate_que([&] {
        plataforma.executar_fila();
        return log.tem("[miru] ExecuteScript sem webview da conta c1; chamada ignorada");
    }));

    // "abrirSessao" opens the tab on the UI thread (the channel task waits for it); the script
    // runs in the new account page once its dispatcher says it is there.
    conexao.enviar(R"({"tipo":"comando","comandoId":"1","contaId":"c1","metodo":"abrirSessao"})");
    std::shared_ptr<plataforma::WebviewSimulada> pagina;
    ASSERT_TRUE(teste::ate_que([&] {
        plataforma.executar_fila();
        pagina = plataforma.webview_simulada("c1");
        return pagina && aplicacao->casca().webviews().tem("c1");
    }));
    pagina->postar(R"({"tipo":"miru:canal-pronto","dados":null})");
    ASSERT_TRUE(teste::ate_que([&] {
        plataforma.executar_fila();
        return !pagina->scripts_executados().empty();
    }));
    EXPECT_TRUE(pagina->scripts_executados()[0].starts_with("(function(id,metodo,carga){"));
    EXPECT_TRUE(pagina->scripts_executados()[0].ends_with(R"(})("1","abrirSessao","{}"))"));

    // The page's reply and events travel back as channel messages.
    pagina->postar(R"({"tipo":"miru:canal-resposta","dados":{"id":"1","resultado":{"status":"ATIVA","numeroE164":null}}})");
    EXPECT_EQ(conexao.ler(), R"({"comandoId":"1","resultado":{"numeroE164":null,"status":"ATIVA"},"tipo":"resposta"})");
    pagina->postar(R"({"tipo":"autenticada","dados":null})");
    EXPECT_EQ(conexao.ler(), R"({"contaId":"c1","id":"status-1","motivo":null,"status":"CONECTANDO","tipo":"status"})");

    // Opening the shell again (its window already exists, so that part fails) starts no second
    // channel: the channel is never restarted.
    (void)aplicacao->abrir_casca("outro");
    EXPECT_EQ(log.comecando_com("[miru][canal] configurado").size(), 1u);
}

TEST_F(AbrirCasca, TokenRejeitadoApagaOArquivoDaPastaDoApp) {
    ASSERT_TRUE(aplicacao->preparar().ok());
    servidor.aceitar().fechar(1008);
    ASSERT_TRUE(teste::ate_que([&] { return aplicacao->canal()->fila_de_saida->fechada(); }));
    EXPECT_FALSE(std::filesystem::exists(arquivo_do_token()));
    EXPECT_TRUE(log.tem("[miru][canal] token rejeitado pelo backend; entre de novo ao reabrir o app"));
}

}  // namespace
}  // namespace miru

namespace miru {
namespace {

// The platform says the machine woke up or the network changed: the channel drops the
// connection it had (it may be dead without a word) and connects again at once.
TEST_F(AbrirCasca, DespertarOuMudarDeRedeReconecta) {
    ASSERT_TRUE(aplicacao->preparar().ok());
    auto& primeira = servidor.aceitar();
    ASSERT_TRUE(log.esperar("[miru][canal] conectado ao backend"));
    plataforma.simular_mudanca_de_rede();
    auto& segunda = servidor.aceitar();
    EXPECT_FALSE(primeira.ler()) << "the old connection is closed by the client";
    EXPECT_EQ(segunda.pedido().cabecalho("Authorization"), "Bearer tok-guardado");
    EXPECT_TRUE(log.tem("[miru][canal] reconectando: a rede mudou ou o computador voltou da suspensao"));
    EXPECT_TRUE(log.comecando_com("[miru][canal] conexao encerrada").empty());
}

}  // namespace
}  // namespace miru
