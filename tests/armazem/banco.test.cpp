/*
 * Exercises Banco on real SQLite files, each test in temporary folders. The tests send SQL through
 * executar, consultar and em_transacao and check what comes back, then look at the files
 * themselves: what opening does with unreadable bytes, and which permission bits the database and
 * its side files carry. Most open through abrir_ou_falhar, while the corruption test calls
 * Banco::abrir directly to see its result. The permission tests use POSIX calls and are left out
 * on Windows.
 */
#include "armazem/banco.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace miru::armazem {
namespace {

namespace fs = std::filesystem;

// ASSERT macros need a void function, so a failure is only recorded here and null comes back; the
// caller must ASSERT on the pointer before using it.
std::unique_ptr<Banco> abrir_ou_falhar(const fs::path& arquivo) {
    auto banco = Banco::abrir(arquivo);
    EXPECT_TRUE(banco.ok()) << banco.erro();
    return banco ? std::move(banco).valor() : nullptr;
}

// Names of the files set aside beside `arquivo`.
std::vector<fs::path> de_lado(const fs::path& arquivo) {
    std::vector<fs::path> achados;
    for (const auto& e : fs::directory_iterator(arquivo.parent_path())) {
        const std::string nome = e.path().filename().string();
        // rfind from position 0 is a prefix test. Skipping names with "-wal" keeps a journal set
        // aside with its database from counting as a second one.
        if (nome.rfind(arquivo.filename().string() + ".ilegivel-", 0) == 0 && nome.find("-wal") == std::string::npos)
            achados.push_back(e.path());
    }
    return achados;
}

TEST(Armazem, ValoresPassamComoParametrosEVoltamIguais) {
    // Declared before the connection and so destroyed after it: the database is closed by the time
    // the folder is removed.
    teste::PastaTemporaria pasta;
    // The "dados" folder does not exist yet, so opening has to create it.
    auto banco = abrir_ou_falhar(pasta / "dados" / kArquivoDoArmazem);
    ASSERT_TRUE(banco);
    ASSERT_TRUE(banco->executar("CREATE TABLE t (a, b)").ok());
    // A value that would be SQL if pasted into the statement, and bytes SQL text cannot hold.
    const std::string hostil = "x'); DROP TABLE t; --";
    // The explicit length keeps the NUL: from the literal alone the string would stop after "a".
    // The last byte, 0xff, is not valid in UTF-8.
    const std::string com_nul("a\0b\xff", 4);
    ASSERT_TRUE(banco->executar("INSERT INTO t VALUES (?, ?)", {hostil, std::int64_t{-7}}).ok());
    ASSERT_TRUE(banco->executar("INSERT INTO t VALUES (?, ?)", {com_nul, nullptr}).ok());
    auto linhas = banco->consultar("SELECT a, b FROM t ORDER BY rowid");
    ASSERT_TRUE(linhas.ok()) << linhas.erro();
    ASSERT_EQ(linhas->size(), 2u);
    EXPECT_EQ(texto((*linhas)[0][0]), hostil);
    EXPECT_EQ(inteiro((*linhas)[0][1]), -7);
    EXPECT_EQ(texto((*linhas)[1][0]), com_nul);
    EXPECT_TRUE(std::holds_alternative<std::nullptr_t>((*linhas)[1][1]));
    // SQLite itself would take an unbound parameter as NULL and insert the row, so the refusal has
    // to come from Banco counting the values.
    EXPECT_FALSE(banco->executar("INSERT INTO t VALUES (?, ?)", {std::int64_t{1}}).ok()) << "a missing parameter";
    auto modo = banco->consultar("PRAGMA journal_mode");
    ASSERT_TRUE(modo.ok());
    EXPECT_EQ(texto((*modo)[0][0]), "wal");
}

TEST(Armazem, TransacaoQueFalhaNaoDeixaNada) {
    teste::PastaTemporaria pasta;
    auto banco = abrir_ou_falhar(pasta / kArquivoDoArmazem);
    ASSERT_TRUE(banco);
    ASSERT_TRUE(banco->executar("CREATE TABLE t (a UNIQUE)").ok());
    // The first insert succeeds and the second fails, so the error returned from the body has to
    // undo both: the count below must be 0, not 1.
    auto r = banco->em_transacao([&]() -> Resultado<void> {
        if (auto a = banco->executar("INSERT INTO t VALUES (1)"); !a) return a;
        return banco->executar("INSERT INTO t VALUES (1)");  // breaks UNIQUE
    });
    EXPECT_FALSE(r.ok());
    auto n = banco->consultar("SELECT count(*) FROM t");
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(inteiro((*n)[0][0]), 0);
    // Works only if the failed transaction was really ended, since SQLite refuses to begin one
    // inside another.
    EXPECT_TRUE(banco->em_transacao([&] { return banco->executar("INSERT INTO t VALUES (2)"); }).ok());
}

TEST(Armazem, DuasConexoesNoMesmoArquivoCadaUmaComSuaTabela) {
    teste::PastaTemporaria pasta;
    auto fila = abrir_ou_falhar(pasta / kArquivoDoArmazem);
    auto ajustes = abrir_ou_falhar(pasta / kArquivoDoArmazem);
    ASSERT_TRUE(fila && ajustes);
    ASSERT_TRUE(fila->executar("CREATE TABLE IF NOT EXISTS fila (texto)").ok());
    ASSERT_TRUE(ajustes->executar("CREATE TABLE IF NOT EXISTS ajustes (cor)").ok());
    ASSERT_TRUE(fila->em_transacao([&] { return fila->executar("INSERT INTO fila VALUES ('a')"); }).ok());
    ASSERT_TRUE(ajustes->executar("INSERT INTO ajustes VALUES ('azul')").ok());
    auto visto = ajustes->consultar("SELECT texto FROM fila");
    ASSERT_TRUE(visto.ok()) << visto.erro();
    ASSERT_EQ(visto->size(), 1u);
    // With both connections closed, the counts read below can only come from what reached the
    // disk.
    fila.reset();
    ajustes.reset();
    auto de_novo = abrir_ou_falhar(pasta / kArquivoDoArmazem);
    ASSERT_TRUE(de_novo);
    auto n = de_novo->consultar("SELECT (SELECT count(*) FROM fila), (SELECT count(*) FROM ajustes)");
    ASSERT_TRUE(n.ok());
    EXPECT_EQ(inteiro((*n)[0][0]), 1);
    EXPECT_EQ(inteiro((*n)[0][1]), 1);
}

// A store whose bytes SQLite cannot trust is set aside whole (for whoever wants to look) and a
// new, working one takes its place; the client goes on.
TEST(Armazem, ArquivoIlegivelVaiParaOLadoEUmNovoComeca) {
    struct Caso {
        const char* nome;
        std::function<void(const fs::path&)> estragar;
    };
    const auto rasgar = [](const fs::path& arquivo) {
        {
            // The inner scope closes the connection before the cut. SQLite then folds the journal
            // into the main file, so halving that file loses real data.
            auto banco = Banco::abrir(arquivo);
            ASSERT_TRUE(banco.ok());
            ASSERT_TRUE((*banco)->executar("CREATE TABLE t (a)").ok());
            ASSERT_TRUE((*banco)
                            ->em_transacao([&]() -> Resultado<void> {
                                // 2000 rows of just over 200 bytes make more than 400,000 bytes,
                                // spread over many pages, so half the file still has its header
                                // but lacks pages it refers to. One transaction spares a commit
                                // for each row.
                                for (int i = 0; i < 2000; ++i)
                                    if (auto r = (*banco)->executar("INSERT INTO t VALUES (?)",
                                                                    {std::string(200, 'x') + std::to_string(i)});
                                        !r)
                                        return r;
                                return sucesso();
                            })
                            .ok());
        }
        // A copy cut short, as a power cut in the middle of a copy leaves it.
        fs::resize_file(arquivo, fs::file_size(arquivo) / 2);
    };
    // Three kinds of damage: no SQLite header at all; the right 16-byte header, whose closing NUL
    // needs the explicit length, with garbage after it; and a real database missing its second
    // half.
    const std::vector<Caso> casos = {
        {"lixo", [](const fs::path& a) { teste::escrever(a, std::string(5000, '\x5a')); }},
        {"cabecalho certo, resto lixo",
         [](const fs::path& a) { teste::escrever(a, std::string("SQLite format 3\0", 16) + std::string(8000, '\x01')); }},
        {"rasgado ao meio", rasgar},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        teste::PastaTemporaria pasta;
        const fs::path arquivo = pasta / kArquivoDoArmazem;
        caso.estragar(arquivo);
        // Read before opening, to compare the file set aside byte for byte. The log capture also
        // starts only now, so lines from preparing the damage are not counted.
        const std::string estragado = teste::ler(arquivo);
        teste::CapturaDeLog log;
        auto banco = Banco::abrir(arquivo);
        ASSERT_TRUE(banco.ok()) << banco.erro();
        EXPECT_TRUE((*banco)->executar("CREATE TABLE nova (a)").ok());
        EXPECT_EQ(log.comecando_com("[miru][armazem] armazem ilegivel").size(), 1u);
        const auto postos = de_lado(arquivo);
        ASSERT_EQ(postos.size(), 1u);
        EXPECT_EQ(teste::ler(postos[0]), estragado);
        banco = Banco::abrir(arquivo);  // the new one is sound: opened again without a word
        ASSERT_TRUE(banco.ok());
        // The capture still holds the line of the first opening, so a total of one means that the
        // second added none.
        EXPECT_EQ(log.comecando_com("[miru][armazem]").size(), 1u);
    }
}

#ifndef _WIN32
// lstat does not follow a link, so the mode is that of the name itself; the mask drops the file
// type and keeps the nine permission bits.
mode_t modo(const fs::path& p) {
    struct stat s {};
    EXPECT_EQ(::lstat(p.c_str(), &s), 0) << p;
    return s.st_mode & 0777;
}

TEST(Armazem, SoODonoLe) {
    teste::PastaTemporaria pasta;
    const fs::path aberto = pasta / "aberto.sqlite";
    // SQLite takes an empty file as an empty database, so this one is opened in place and its mode
    // has to be tightened.
    teste::escrever(aberto, "");
    ::chmod(aberto.c_str(), 0644);  // from an older client, or a copy by hand
    for (const fs::path& arquivo : {pasta / "novo" / kArquivoDoArmazem, aberto}) {
        SCOPED_TRACE(arquivo.string());
        auto banco = abrir_ou_falhar(arquivo);
        ASSERT_TRUE(banco);
        ASSERT_TRUE(banco->executar("CREATE TABLE t (a)").ok());
        // The write comes before the checks and the connection stays open, because "-wal" appears
        // with writing and SQLite normally removes it when the last connection closes.
        ASSERT_TRUE(banco->executar("INSERT INTO t VALUES ('segredo')").ok());
        EXPECT_EQ(modo(arquivo), 0600u);
        EXPECT_EQ(modo(fs::path(arquivo.string() + "-wal")), 0600u);
    }
    EXPECT_EQ(modo(pasta / "novo"), 0700u);
}

// Another local account tries to read the store and its journal.
TEST(Armazem, OutroUsuarioNaoLe) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    teste::PastaTemporaria pasta;
    const fs::path arquivo = pasta / kArquivoDoArmazem;
    auto banco = abrir_ou_falhar(arquivo);
    ASSERT_TRUE(banco);
    ASSERT_TRUE(banco->executar("CREATE TABLE t (a)").ok());
    // The temporary folder is made reachable, as a home folder may be: the file itself must hold.
    ::chmod(pasta.caminho().c_str(), 0755);
    // The child inherits the open connection but must not use it. It leaves through _exit, so no
    // destructor runs there and the folder stays for the parent.
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        // The group goes first: once setuid has given up root, setgid would be refused.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        for (const char* sufixo : {"", "-wal", "-shm"}) {
            const std::string nome = arquivo.string() + sufixo;
            const int fd = ::open(nome.c_str(), O_RDONLY);
            if (fd >= 0) ::_exit(1);
            // A missing file would give ENOENT, and code 3 keeps that from passing as a refusal.
            // The parent's open connection is what keeps the side files there.
            if (errno != EACCES) ::_exit(3);
        }
        ::_exit(0);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFEXITED(estado));
    EXPECT_EQ(WEXITSTATUS(estado), 0) << "1: another user read a file; 2: could not become another user";
}
#endif

}  // namespace
}  // namespace miru::armazem
