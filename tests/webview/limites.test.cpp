// What a page can make the client do without a click, counted per view: log lines, browser
// windows, notices, downloads of files that are not its own.
#include "webview/limites.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "webview/downloads.h"
#include "webview/notificacoes.h"
#include "webview/politica.h"

namespace miru::webview {
namespace {

using namespace std::chrono_literals;
using plataforma::DestinoDaNavegacao;
using Instante = std::chrono::steady_clock::time_point;

TEST(Limites, UmaLinhaPorMinutoPorTipoEEnderecoCortado) {
    Instante agora{};
    RegistroLimitado registro([&] { return agora; });
    teste::CapturaDeLog log;
    for (int i = 0; i < 1000; ++i) {
        registro.registrar("a", "linha a");
        registro.registrar("b", "linha b");
    }
    EXPECT_EQ(log.linhas(), (std::vector<std::string>{"linha a", "linha b"}));
    agora += 60s;
    registro.registrar("a", "linha a");
    EXPECT_EQ(log.linhas().back(), "linha a (e mais 999 desde a ultima linha)");

    const std::string longo = "https://anuncio.example/" + std::string(5000, 'x');
    EXPECT_EQ(endereco_no_log(longo).size(), kTamanhoNoLog + 3);
    EXPECT_TRUE(endereco_no_log(longo).ends_with("..."));
    // never half a character
    const std::string acentos = std::string(kTamanhoNoLog - 1, 'a') + "\xC3\xA9\xC3\xA9";
    EXPECT_EQ(endereco_no_log(acentos), std::string(kTamanhoNoLog - 1, 'a') + "...");
    EXPECT_EQ(endereco_no_log("https://curto/"), "https://curto/");
}

class PoliticaComRelogio : public ::testing::Test {
protected:
    std::shared_ptr<const plataforma::PoliticaDaWebview> politica(AcoesDaConta acoes = {}) {
        acoes.conta = "5511";
        acoes.relogio = [this] { return agora; };
        if (!acoes.pasta_de_downloads) acoes.pasta_de_downloads = [this] { return pasta / "Baixados"; };
        return politica_da_conta("https://web.whatsapp.com", false, std::move(acoes));
    }
    Instante agora{};
    teste::PastaTemporaria pasta;
};

// A page that sends itself away in a loop opens the seller's browser a few times, not hundreds.
TEST_F(PoliticaComRelogio, NavegadorAbertoPoucasVezes) {
    auto p = politica();
    teste::CapturaDeLog log;
    auto abertos = [&](int vezes) {
        int n = 0;
        for (int i = 0; i < vezes; ++i)
            n += p->navegar({"https://anuncio.example/" + std::to_string(i), true}) == DestinoDaNavegacao::no_navegador;
        return n;
    };
    EXPECT_EQ(abertos(100), static_cast<int>(kNavegadorRajada));
    // The page's own documents are never counted nor refused.
    EXPECT_EQ(p->navegar({"https://web.whatsapp.com/", false}), DestinoDaNavegacao::na_webview);
    int no_minuto = static_cast<int>(kNavegadorRajada);
    for (int janela = 1; janela < 6; ++janela) {
        agora += kJanelaDaRajada;
        no_minuto += abertos(100);
    }
    EXPECT_EQ(no_minuto, static_cast<int>(kNavegadorPorMinuto));
    EXPECT_EQ(log.comecando_com("[miru][casca] navegador nao aberto pela conta 5511").size(), 1u);
}

// Only the WhatsApp Web origin's own files are saved, whatever made them a download.
TEST_F(PoliticaComRelogio, DownloadSoDaOrigemDoWhatsapp) {
    auto p = politica();
    teste::CapturaDeLog log;
    for (const char* alheio : {"blob:https://anuncio.example/9f", "https://anuncio.example/fatura.exe",
                               "data:application/octet-stream;base64,TVo=", "blob:null/1", ""})
        EXPECT_FALSE(p->baixar({alheio, "fatura.exe"})) << alheio;
    EXPECT_FALSE(std::filesystem::exists(pasta / "Baixados" / "fatura.exe"));
    EXPECT_EQ(log.comecando_com("[miru][casca] download de outra origem recusado na conta 5511").size(), 1u);
    for (const char* proprio : {"blob:https://web.whatsapp.com/9f", "https://web.whatsapp.com/anexo"})
        EXPECT_TRUE(p->baixar({proprio, "nota.txt"})) << proprio;
}

// Another download's partial file is never a page's name, nor taken by one.
TEST(Downloads, NomesParciaisReservados) {
    teste::PastaTemporaria pasta;
    {
        std::ofstream(pasta / "nota.txt.wkdownload") << "em curso";
    }
    auto nota = reservar_download(pasta.caminho(), "nota.txt");
    ASSERT_TRUE(nota.ok()) << nota.erro();
    EXPECT_EQ(nota->filename(), "nota (1).txt");
    for (const char* parcial : {"x.txt.wkdownload", "x.txt.CRDOWNLOAD", "x.partial"}) {
        auto r = reservar_download(pasta.caminho(), parcial);
        ASSERT_TRUE(r.ok()) << r.erro();
        EXPECT_EQ(r->filename().string(), std::string(parcial) + "_");
    }
    EXPECT_EQ(teste::ler(pasta / "nota.txt.wkdownload"), "em curso");
}

// A nearly full disk keeps its last bytes; a roomy one still caps each file.
TEST(Downloads, LimiteDeTamanho) {
    const std::pair<std::uint64_t, std::uint64_t> casos[] = {
        {0, 0},
        {kMargemDoDisco, 0},
        {kMargemDoDisco + 4096, 4096},
        {kMargemDoDisco + kTamanhoMaximoDoDownload, kTamanhoMaximoDoDownload},
        {1ull << 50, kTamanhoMaximoDoDownload},
    };
    for (const auto& [livre, limite] : casos) EXPECT_EQ(limite_com_espaco_livre(livre), limite) << livre;
    teste::PastaTemporaria pasta;
    EXPECT_LE(limite_do_download(pasta / "x.bin"), kTamanhoMaximoDoDownload);
}

// A burst of page notifications shows the first at once and one for the rest when its window
// ends; a page in a loop raises one notice per window.
TEST(Notificacoes, RajadaAgrupada) {
    Instante agora{};
    std::vector<std::string> mostradas;
    std::vector<std::pair<std::chrono::steady_clock::duration, std::function<void()>>> agendadas;
    int cliques = 0;
    NotificacoesDaConta n([&](const plataforma::NotificacaoDaPagina& x) { mostradas.push_back(x.titulo + ": " + x.corpo); },
                          [&](auto espera, auto tarefa) { agendadas.emplace_back(espera, std::move(tarefa)); },
                          [&] { return agora; });
    auto de = [&](const std::string& quem) {
        return plataforma::NotificacaoDaPagina{quem, "oi", [&cliques] { ++cliques; }};
    };
    n.notificar(de("Ana"));
    for (int i = 0; i < 50; ++i) {
        agora += 10ms;
        n.notificar(de("Bia"));
    }
    EXPECT_EQ(mostradas, (std::vector<std::string>{"Ana: oi"}));
    ASSERT_EQ(agendadas.size(), 1u);
    EXPECT_LE(agendadas[0].first, NotificacoesDaConta::kJanela);
    agora += NotificacoesDaConta::kJanela;
    agendadas[0].second();
    EXPECT_EQ(mostradas.back(), "Bia: oi (e mais 49)");
    // After a quiet window, the next one shows at once.
    agora += NotificacoesDaConta::kJanela;
    n.notificar(de("Cris"));
    EXPECT_EQ(mostradas.back(), "Cris: oi");
    EXPECT_EQ(mostradas.size(), 3u);
}

TEST(Notificacoes, SemRelogioAProximaLevaAsRetidas) {
    Instante agora{};
    std::vector<std::string> mostradas;
    NotificacoesDaConta n([&](const plataforma::NotificacaoDaPagina& x) { mostradas.push_back(x.titulo + ": " + x.corpo); },
                          {}, [&] { return agora; });
    n.notificar({"Ana", "1", {}});
    n.notificar({"Ana", "2", {}});
    n.notificar({"Ana", "3", {}});
    EXPECT_EQ(mostradas.size(), 1u);
    agora += NotificacoesDaConta::kJanela;
    n.notificar({"Ana", "4", {}});
    EXPECT_EQ(mostradas, (std::vector<std::string>{"Ana: 1", "Ana: 4 (e mais 2)"}));
}

}  // namespace
}  // namespace miru::webview
