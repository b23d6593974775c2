// The log file: timed lines beside the error stream's, owner-only, rotated, and never a reason
// for the client to stop.
#include "comum/arquivo_de_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "comum/log.h"

namespace miru {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> linhas_de(const fs::path& arquivo) {
    std::istringstream texto(teste::ler(arquivo));
    std::vector<std::string> linhas;
    for (std::string l; std::getline(texto, l);) linhas.push_back(l);
    return linhas;
}

std::vector<std::string> nomes_em(const fs::path& pasta) {
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(pasta)) nomes.push_back(e.path().filename().string());
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

struct SemArquivoNoFim {
    ~SemArquivoNoFim() { parar_de_registrar_em_arquivo(); }
};

TEST(ArquivoDeLog, InstanteEmUtcAoMilissegundo) {
    using namespace std::chrono;
    const std::pair<sys_time<milliseconds>, const char*> casos[] = {
        {sys_time<milliseconds>{}, "1970-01-01T00:00:00.000Z"},
        {sys_days{2026y / 12 / 15} + 10h + 11min + 12s + 345ms, "2026-12-15T10:11:12.345Z"},
        {sys_days{2024y / 2 / 29} + 23h + 59min + 59s + 999ms, "2024-02-29T23:59:59.999Z"},
    };
    for (const auto& [instante, texto] : casos) EXPECT_EQ(instante_do_registro(instante), texto);
    // Below a millisecond is cut, never rounded up into the next second.
    EXPECT_EQ(instante_do_registro(sys_days{2026y / 1 / 1} + 59s + 999999us), "2026-01-01T00:00:59.999Z");
}

TEST(ArquivoDeLog, CadaLinhaTambemNoArquivoComAHora) {
    teste::PastaTemporaria pasta;
    const auto registros = pasta / "registros";
    SemArquivoNoFim fim;
    teste::CapturaDeLog log;
    registrar_tambem_em_arquivo(registros);
    registrar("[miru] primeira");
    registrar("[miru][canal] conta x\n[miru] forjada https://ana:segredo@proxy.exemplo/");
    parar_de_registrar_em_arquivo();
    registrar("[miru] so no fluxo de erro");

    // The error stream keeps its exact lines.
    EXPECT_EQ(log.linhas(), (std::vector<std::string>{"[miru] primeira",
                                                      "[miru][canal] conta x\\n[miru] forjada https://proxy.exemplo/",
                                                      "[miru] so no fluxo de erro"}));
    const auto arquivo = registros / kNomeDoArquivoDeLog;
    const auto linhas = linhas_de(arquivo);
    ASSERT_EQ(linhas.size(), 2u) << teste::ler(arquivo);
    const std::regex hora(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z )");
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        EXPECT_TRUE(std::regex_search(linhas[i], hora)) << linhas[i];
        EXPECT_EQ(linhas[i].substr(25), log.linhas()[i]);
    }
#ifndef _WIN32
    // The user's alone (Windows: the profile's ACL, inherited).
    EXPECT_EQ(fs::status(arquivo).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(registros).permissions() & fs::perms::all, fs::perms::owner_all);
#endif

    // A second run appends.
    registrar_tambem_em_arquivo(registros);
    registrar("[miru] segunda partida");
    parar_de_registrar_em_arquivo();
    EXPECT_EQ(linhas_de(arquivo).size(), 3u);
}

TEST(ArquivoDeLog, GiraNoLimiteGuardandoTresAntigos) {
    teste::PastaTemporaria pasta;
    constexpr std::uintmax_t kLimite = 1000;
    ArquivoDeLog arquivo(pasta.caminho(), kLimite);
    const auto linha = [](int n) {
        std::string l = "linha " + std::to_string(n) + " ";
        l.resize(99, 'x');
        return l + "\n";  // 100 bytes: ten to a file
    };
    const auto nomes = [&] { return nomes_em(pasta.caminho()); };
    const std::string base = kNomeDoArquivoDeLog;
    int n = 0;
    while (n < 30) ASSERT_TRUE(arquivo.escrever(linha(n++)).ok());
    // Three limits' worth of lines: three files, no fourth yet.
    EXPECT_EQ(nomes(), (std::vector<std::string>{base, base + ".1", base + ".2"}));
    ASSERT_TRUE(arquivo.escrever(linha(n++)).ok());
    EXPECT_EQ(nomes(), (std::vector<std::string>{base, base + ".1", base + ".2", base + ".3"}));
    while (n < 95) ASSERT_TRUE(arquivo.escrever(linha(n++)).ok());
    EXPECT_EQ(nomes(), (std::vector<std::string>{base, base + ".1", base + ".2", base + ".3"}));
    // Newest in the file itself, then .1, .2, .3; nothing older kept, no file over the limit.
    EXPECT_EQ(linhas_de(pasta / base).front(), linha(90).substr(0, 99));
    EXPECT_EQ(linhas_de(pasta / (base + ".1")).front(), linha(80).substr(0, 99));
    EXPECT_EQ(linhas_de(pasta / (base + ".3")).front(), linha(60).substr(0, 99));
    for (const auto& nome : nomes()) EXPECT_LE(fs::file_size(pasta / nome), kLimite) << nome;

    // A line longer than the limit still gets written, alone in its file.
    ASSERT_TRUE(arquivo.escrever(std::string(1500, 'y') + "\n").ok());
    EXPECT_EQ(fs::file_size(pasta / base), 1501u);
}

TEST(ArquivoDeLog, FalhaDeEscritaNaoParaNada) {
    teste::PastaTemporaria pasta;
    // The folder's place is taken by a file: nothing can be created there.
    const auto bloqueio = pasta / "registros";
    teste::escrever(bloqueio, "nao e uma pasta");
    SemArquivoNoFim fim;
    teste::CapturaDeLog log;
    registrar_tambem_em_arquivo(bloqueio);
    registrar("[miru] um");
    registrar("[miru] dois");
    registrar("[miru] tres");
    const auto falhas = log.comecando_com("[miru] registro em arquivo falhou (");
    EXPECT_EQ(falhas.size(), 1u) << testing::PrintToString(log.linhas());
    for (const char* l : {"[miru] um", "[miru] dois", "[miru] tres"}) EXPECT_TRUE(log.tem(l)) << l;

    // The file is tried again at every line: once the way is clear, lines reach it.
    fs::remove(bloqueio);
    registrar("[miru] quatro");
    const auto linhas = linhas_de(bloqueio / kNomeDoArquivoDeLog);
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_TRUE(linhas[0].ends_with(" [miru] quatro")) << linhas[0];
}

}  // namespace
}  // namespace miru
