// The next start after a crash: each report told once, the folder opened from the notice, and
// only the newest reports kept.
#include "main/falhas.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "plataforma/simulada/simulada.h"
#include "webview/origem.h"

namespace miru::diagnostico {
namespace {

namespace fs = std::filesystem;
using plataforma::PlataformaSimulada;

// A directory iterator gives no fixed order, so the names are sorted by byte before any
// comparison; for one run, ".dmp" therefore comes before ".vista.txt". A missing folder makes the
// iterator throw, which fails the test.
std::vector<std::string> nomes_em(const fs::path& pasta) {
    std::vector<std::string> nomes;
    for (const auto& entrada : fs::directory_iterator(pasta)) nomes.push_back(entrada.path().filename().string());
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

// Two untold reports, of the 15th and the 16th, sit beside one of the 14th that was already told.
// The mark of being told is the file name itself: ".txt" becomes ".vista.txt", so no separate
// record has to be kept in step.
TEST(FalhasAnteriores, CadaRelatorioContadoUmaVezEOAvisoAbreAPasta) {
    teste::PastaTemporaria pasta;
    PlataformaSimulada p;
    p.dados = pasta.caminho();
    const auto registros = pasta / "br.com.miru.cliente" / "registros";
    using namespace std::chrono;
    const auto inicio = sys_days{2026y / 12 / 15} + 10h + 11min + 12s + 345ms;
    const auto relatorio = relatorio_de_falha(registros, inicio);
    // The time's colons become hyphens and the milliseconds stay: 10:11:12.345 UTC gives
    // "10-11-12.345Z". With zero-padded fields from the year down, the order of the names is also
    // the order of the crashes.
    EXPECT_EQ(relatorio, registros / "falha-2026-12-15T10-11-12.345Z.txt");
    teste::escrever(relatorio, "sinal: SIGSEGV\n");
    teste::escrever(registros / "falha-2026-12-14T09-00-00.000Z.vista.txt", "ja contado");
    teste::escrever(registros / "falha-2026-12-14T09-00-00.000Z.dmp", "md");
    teste::escrever(registros / "falha-2026-12-16T08-00-00.000Z.txt", "excecao");
    teste::escrever(registros / "falha-2026-12-16T08-00-00.000Z.dmp", "md");
    teste::escrever(registros / "miru-cliente.log", "linha\n");

    {
        // The capture lives only in this block, so the second start further down is judged by a
        // capture of its own.
        teste::CapturaDeLog log;
        anunciar_falhas_anteriores(p);
        EXPECT_EQ(log.linhas(),
                  (std::vector<std::string>{
                      "[miru] uma execucao anterior fechou de forma inesperada; relatorio: " +
                          (registros / "falha-2026-12-15T10-11-12.345Z.vista.txt").string(),
                      "[miru] uma execucao anterior fechou de forma inesperada; relatorio: " +
                          (registros / "falha-2026-12-16T08-00-00.000Z.vista.txt").string()}));
    }
    // The log has a line for each report, but the user gets a single notice for both.
    ASSERT_EQ(p.notificacoes.size(), 1u);
    EXPECT_EQ(p.notificacoes[0].titulo, "O MIRU fechou de forma inesperada");
    // An assertion that ends the test here, since the next line calls the handler and an empty one
    // could not be called.
    ASSERT_TRUE(p.notificacoes[0].ao_clicar);
    p.notificacoes[0].ao_clicar();
    // The same opening as the tray's item.
    EXPECT_EQ(p.enderecos_no_navegador, std::vector<std::string>{webview::endereco_de_arquivo(registros)});
    EXPECT_EQ(teste::ler(registros / "falha-2026-12-15T10-11-12.345Z.vista.txt"), "sinal: SIGSEGV\n");
    // The minidumps keep their names, as only the text report carries the mark. Three runs are few
    // enough that nothing is deleted, not even the pair of the 14th.
    EXPECT_EQ(nomes_em(registros),
              (std::vector<std::string>{"falha-2026-12-14T09-00-00.000Z.dmp", "falha-2026-12-14T09-00-00.000Z.vista.txt",
                                        "falha-2026-12-15T10-11-12.345Z.vista.txt", "falha-2026-12-16T08-00-00.000Z.dmp",
                                        "falha-2026-12-16T08-00-00.000Z.vista.txt", "miru-cliente.log"}));

    // The next start has nothing to tell.
    teste::CapturaDeLog log;
    anunciar_falhas_anteriores(p);
    EXPECT_TRUE(log.linhas().empty());
    // Still the one notice from the first start: the renamed reports no longer count as new.
    EXPECT_EQ(p.notificacoes.size(), 1u);
}

// The data folder exists but nothing was written under it, so a first start must take the absent
// reports folder as nothing to tell and not as an error.
TEST(FalhasAnteriores, SemRelatoriosNemPastaNadaAContar) {
    teste::PastaTemporaria pasta;
    PlataformaSimulada p;
    p.dados = pasta.caminho();
    teste::CapturaDeLog log;
    anunciar_falhas_anteriores(p);
    EXPECT_TRUE(log.linhas().empty());
    EXPECT_TRUE(p.notificacoes.empty());
}

TEST(FalhasAnteriores, SoOsUltimosRelatoriosFicam) {
    teste::PastaTemporaria pasta;
    const auto registros = pasta.caminho();
    // Eight runs, told or not, some with a minidump; beside them files that are no reports.
    std::vector<std::string> execucoes;
    // Days 10 to 17 all have two digits, so the index order, the name order and the date order
    // agree.
    for (int dia = 10; dia < 18; ++dia) execucoes.push_back("2026-12-" + std::to_string(dia) + "T00-00-00.000Z");
    for (std::size_t i = 0; i < execucoes.size(); ++i) {
        // Odd indexes are untold and even ones told; indexes 0, 3 and 6 also get a minidump. Both
        // kinds thus fall on each side of the limit.
        teste::escrever(registros / ("falha-" + execucoes[i] + (i % 2 ? ".txt" : ".vista.txt")), "r");
        if (i % 3 == 0) teste::escrever(registros / ("falha-" + execucoes[i] + ".dmp"), "md");
    }
    for (const char* outro : {"miru-cliente.log", "miru-cliente.log.1", "falha-.txt", "falhas.txt", "notas.txt"})
        teste::escrever(registros / outro, "x");

    const auto novas = recolher_falhas_novas(registros);
    EXPECT_EQ(novas.size(), 4u);  // the odd ones, the three oldest among them deleted afterwards
    // The list is in order of time, with the newest last, and holds the names after the renaming.
    // A path in it may already be gone: index 1 is returned as new, yet its file is among those
    // deleted.
    EXPECT_EQ(novas.back(), registros / ("falha-" + execucoes[7] + ".vista.txt"));
    // Five runs remain, indexes 3 to 7, told or not. A minidump shares the fate of its run: that
    // of index 0 goes, those of 3 and 6 stay. "falha-.txt" has the prefix and the ending but no
    // time between them, so it neither counts as a run nor gets deleted.
    EXPECT_EQ(nomes_em(registros),
              (std::vector<std::string>{"falha-.txt", "falha-" + execucoes[3] + ".dmp",
                                        "falha-" + execucoes[3] + ".vista.txt", "falha-" + execucoes[4] + ".vista.txt",
                                        "falha-" + execucoes[5] + ".vista.txt", "falha-" + execucoes[6] + ".dmp",
                                        "falha-" + execucoes[6] + ".vista.txt", "falha-" + execucoes[7] + ".vista.txt",
                                        "falhas.txt", "miru-cliente.log", "miru-cliente.log.1", "notas.txt"}));
}

}  // namespace
}  // namespace miru::diagnostico
