// The channel as the shell opens it: started once by abrir_casca with the chosen token, its
// commands routed through the operations the accounts shell connects, its rejection deleting the
// token file of the app data folder.
#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "apoio/servidor_ws.h"
#include "apoio/tabela.h"
#include "main/aplicacao.h"
#include "main/manifesto.h"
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

TEST_F(AbrirCasca, ComandoChegaAContaPelasOperacoesLigadas) {
    ASSERT_TRUE(aplicacao->preparar().ok());
    ASSERT_TRUE(aplicacao->canal());
    auto& conexao = servidor.aceitar();
    EXPECT_EQ(conexao.pedido().cabecalho("Authorization"), "Bearer tok-guardado");

    // Before the accounts shell connects its operations, the command finds no webview.
    conexao.enviar(R"({"tipo":"comando","comandoId":"1","contaId":"c1","metodo":"statusSessao"})");
    ASSERT_TRUE(teste::ate_que([&] { return plataforma.tarefas_pendentes() == 1; }));
    plataforma.executar_fila();
    EXPECT_TRUE(log.tem("[miru] ExecuteScript sem webview da conta c1; chamada ignorada"));

    std::vector<std::pair<std::string, std::string>> executados;
    aplicacao->roteamento()->ligar({
        .abrir_aba = [](const std::string&) { return sucesso(); },
        .executar_na_conta = [&](const std::string& conta, const std::string& script) {
            executados.emplace_back(conta, script);
        },
        .no_fio_da_ui = [this](std::function<void()> t) { return plataforma.no_fio_da_ui(std::move(t)); },
    });
    conexao.enviar(R"({"tipo":"comando","comandoId":"2","contaId":"c1","metodo":"statusSessao"})");
    ASSERT_TRUE(teste::ate_que([&] { return plataforma.tarefas_pendentes() == 1; }));
    plataforma.executar_fila();
    ASSERT_EQ(executados.size(), 1u);
    EXPECT_EQ(executados[0].first, "c1");
    EXPECT_TRUE(executados[0].second.starts_with("(function(){var id=\"2\";"));

    // The handles reach the backend: what a page handler queues is sent.
    canal::enfileirar(*aplicacao->canal(), "da pagina");
    EXPECT_EQ(conexao.ler(), "da pagina");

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
