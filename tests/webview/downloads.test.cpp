// A page that starts downloads in a loop fills no folder and no screen: five files a minute per
// view, one log line a minute for the rest, one notice for a burst.
#include "webview/downloads.h"

#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "plataforma/simulada/simulada.h"
#include "webview/origem.h"
#include "webview/politica.h"

namespace miru::webview {
namespace {

using namespace std::chrono_literals;
using Instante = std::chrono::steady_clock::time_point;

TEST(Downloads, CincoPorMinutoEUmaLinhaPorMinuto) {
    Instante agora{};
    LimiteDeDownloads limite("5511", [&] { return agora; });
    teste::CapturaDeLog log;
    int aceitos = 0;
    for (int i = 0; i < 20; ++i) aceitos += limite.aceitar();
    EXPECT_EQ(aceitos, 5);
    EXPECT_EQ(log.linhas(),
              std::vector<std::string>{"[miru][casca] download recusado na conta 5511: mais de 5 arquivos por minuto"});

    // The window slides: a minute after the first ones, room again; refusals say how many went
    // unlogged.
    agora += 59s;
    EXPECT_FALSE(limite.aceitar());
    agora += 1s;
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(limite.aceitar()) << i;
    EXPECT_FALSE(limite.aceitar());
    EXPECT_EQ(log.linhas().back(), "[miru][casca] download recusado na conta 5511: mais de 5 arquivos por minuto "
                                   "(e mais 15 desde a ultima linha)");
    EXPECT_EQ(log.linhas().size(), 2u);
}

TEST(Downloads, PoliticaDaContaRecusaAntesDeCriarArquivo) {
    teste::PastaTemporaria pasta;
    AcoesDaConta acoes;
    acoes.conta = "5511";
    acoes.pasta_de_downloads = [&] { return pasta / "Baixados"; };
    auto politica = politica_da_conta("https://web.whatsapp.com", false, std::move(acoes));
    teste::CapturaDeLog log;
    int aceitos = 0;
    for (int i = 0; i < 20; ++i)
        aceitos += politica->baixar({"blob:https://web.whatsapp.com/" + std::to_string(i), "nota.txt"}).has_value();
    EXPECT_EQ(aceitos, 5);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pasta / "Baixados"), {}), 5);
    EXPECT_EQ(log.comecando_com("[miru][casca] download recusado na conta 5511").size(), 1u);
}

TEST(Downloads, UmAvisoPorRajada) {
    plataforma::PlataformaSimulada p;
    AvisosDeDownload avisos(p);
    std::vector<std::pair<std::chrono::steady_clock::duration, std::function<void()>>> agendados;
    avisos.definir_agendador([&](auto espera, auto tarefa) { agendados.emplace_back(espera, std::move(tarefa)); });
    const std::filesystem::path pasta = "/tmp/Baixados";
    teste::CapturaDeLog log;
    for (const char* nome : {"nota.txt", "nota (1).txt", "anexo.txt"}) avisos.terminado(pasta / nome, true);
    // Each file is logged at once; one timer for the burst, no notice yet.
    EXPECT_EQ(log.comecando_com("[miru][casca] download salvo em ").size(), 3u);
    ASSERT_EQ(agendados.size(), 1u);
    EXPECT_EQ(agendados[0].first, AvisosDeDownload::kJanela);
    EXPECT_TRUE(p.notificacoes.empty());
    agendados[0].second();
    ASSERT_EQ(p.notificacoes.size(), 1u);
    EXPECT_EQ(p.notificacoes[0].titulo, "3 arquivos baixados");
    EXPECT_EQ(p.notificacoes[0].corpo, "nota.txt, nota (1).txt, anexo.txt");
    p.notificacoes[0].ao_clicar();
    EXPECT_EQ(p.enderecos_no_navegador, std::vector<std::string>{endereco_de_arquivo(pasta)});

    // A file alone later has its own notice, by name; an interrupted one has none.
    avisos.terminado(pasta / "outra.pdf", false);
    avisos.terminado(pasta / "foto.jpg", true);
    ASSERT_EQ(agendados.size(), 2u);
    agendados[1].second();
    ASSERT_EQ(p.notificacoes.size(), 2u);
    EXPECT_EQ(p.notificacoes[1].titulo, "Download concluido");
    EXPECT_EQ(p.notificacoes[1].corpo, "foto.jpg");
}

}  // namespace
}  // namespace miru::webview
