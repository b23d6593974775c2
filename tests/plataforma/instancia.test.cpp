// One client per user and data folder; a socket of another user is never handed over to, and
// another user's start never brings this client forward.
#include "plataforma/posix/instancia.h"

#include <gtest/gtest.h>
#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"

namespace miru::plataforma::posix {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOutroUsuario = 65534;  // nobody

// The two ways the name is kept: the user's runtime folder, and the abstract fallback.
class Instancia : public ::testing::TestWithParam<bool> {
protected:
    Instancia() {
        if (GetParam()) {
            fs::create_directory(pasta / "run");
            fs::permissions(pasta / "run", fs::perms(0700));
            ambiente.definir("XDG_RUNTIME_DIR", (pasta / "run").string());
        } else {
            ambiente.remover("XDG_RUNTIME_DIR");
        }
    }
    // A name no other run of these tests uses.
    std::string chave() const { return resumo_do_nome(pasta.caminho().string()); }

    teste::PastaTemporaria pasta;
    teste::Ambiente ambiente;
};

TEST_P(Instancia, SegundaPartidaEntregaAPrimeira) {
    auto primeira = reservar_instancia("app", chave(), pasta.caminho());
    ASSERT_TRUE(primeira.ok()) << primeira.erro();
    ASSERT_TRUE(primeira->primeira);
    ASSERT_GE(primeira->primeira->soquete(), 0);

    auto segunda = reservar_instancia("app", chave(), pasta.caminho());
    ASSERT_TRUE(segunda.ok()) << segunda.erro();
    EXPECT_FALSE(segunda->primeira);
    EXPECT_TRUE(primeira->primeira->aceitar_segunda_partida());

    // Another data folder is another client.
    std::filesystem::create_directory(pasta / "outra");
    auto outra = reservar_instancia("app", resumo_do_nome("outra pasta"), pasta / "outra");
    ASSERT_TRUE(outra.ok()) << outra.erro();
    EXPECT_TRUE(outra->primeira);

    // Once the first has gone, the next start is the first again (a socket file left behind
    // does not stop it).
    primeira->primeira.reset();
    auto depois = reservar_instancia("app", chave(), pasta.caminho());
    ASSERT_TRUE(depois.ok()) << depois.erro();
    EXPECT_TRUE(depois->primeira);
}

// Runs `f` in a child process as another user; the child's exit status is returned.
template <class F>
int como_outro_usuario(F f) {
    const pid_t filho = ::fork();
    if (filho == 0) {
        if (::setgid(kOutroUsuario) != 0 || ::setuid(kOutroUsuario) != 0) ::_exit(90);
        ::_exit(f());
    }
    int estado = 0;
    ::waitpid(filho, &estado, 0);
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : 91;
}

// Another user who took the name first: this client starts anyway, on its own, and tells that
// listener nothing.
TEST_P(Instancia, NomeTomadoPorOutroUsuario) {
    if (::getuid() != 0) GTEST_SKIP() << "precisa de root para agir como outro usuario";
    int pronto[2], relato[2];
    ASSERT_EQ(::pipe(pronto), 0);
    ASSERT_EQ(::pipe(relato), 0);
    const std::string nome = nome_abstrato("app", chave());
    const pid_t invasor = ::fork();
    if (invasor == 0) {
        if (::setgid(kOutroUsuario) != 0 || ::setuid(kOutroUsuario) != 0) ::_exit(90);
        int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un e{};
        e.sun_family = AF_UNIX;
        std::memcpy(e.sun_path + 1, nome.data(), nome.size());
        const auto tamanho = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + nome.size());
        if (::bind(s, reinterpret_cast<sockaddr*>(&e), tamanho) != 0 || ::listen(s, 8) != 0) ::_exit(92);
        [[maybe_unused]] auto w = ::write(pronto[1], "p", 1);
        for (;;) {  // until killed: every start that reaches it reports what it wrote
            int c = ::accept(s, nullptr, nullptr);
            char lido[16] = {};
            const auto n = c >= 0 ? ::read(c, lido, sizeof lido) : -1;
            [[maybe_unused]] auto r = ::write(relato[1], &n, sizeof n);
            if (c >= 0) ::close(c);
        }
    }
    char c;
    ASSERT_EQ(::read(pronto[0], &c, 1), 1);

    teste::CapturaDeLog log;
    auto r = reservar_instancia("app", chave(), pasta.caminho());
    ASSERT_TRUE(r.ok()) << r.erro();
    ASSERT_TRUE(r->primeira);
    if (GetParam()) {
        // The file socket in the private folder: the abstract name is not even looked at.
        EXPECT_GE(r->primeira->soquete(), 0);
        EXPECT_TRUE(log.linhas().empty());
    } else {
        EXPECT_EQ(r->primeira->soquete(), -1);
        EXPECT_EQ(log.linhas(), std::vector<std::string>{
                                    "[miru] instancia unica: o nome esta com outro usuario; este cliente segue sozinho"});
        ssize_t n = -2;
        ASSERT_EQ(::read(relato[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
        EXPECT_EQ(n, 0) << "nothing is written to another user's listener";
        // A second start of this user still finds the first by its lock and does not run twice.
        teste::CapturaDeLog log2;
        auto segunda = reservar_instancia("app", chave(), pasta.caminho());
        ASSERT_TRUE(segunda.ok()) << segunda.erro();
        EXPECT_FALSE(segunda->primeira);
        EXPECT_EQ(log2.linhas(), std::vector<std::string>{"[miru] instancia unica: o nome esta com outro usuario; "
                                                          "o cliente que ja roda nao foi avisado"});
        ASSERT_EQ(::read(relato[0], &n, sizeof n), static_cast<ssize_t>(sizeof n));
        EXPECT_EQ(n, 0);
    }
    ::kill(invasor, SIGKILL);
    ::waitpid(invasor, nullptr, 0);
    for (int fd : {pronto[0], pronto[1], relato[0], relato[1]}) ::close(fd);
}

// A start by another user reaches the listener (the abstract name is open to all) but does not
// bring this client forward. Only the abstract name: the private folder's 0700 bars the other
// user before any listener.
using InstanciaPeloNomeAbstrato = Instancia;
TEST_P(InstanciaPeloNomeAbstrato, OutroUsuarioNaoTrazAPrimeira) {
    if (::getuid() != 0) GTEST_SKIP() << "precisa de root para agir como outro usuario";
    auto primeira = reservar_instancia("app", chave(), pasta.caminho());
    ASSERT_TRUE(primeira.ok() && primeira->primeira) << (primeira.ok() ? "" : primeira.erro());
    const std::string nome = nome_abstrato("app", chave());
    EXPECT_EQ(como_outro_usuario([&] {
                  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                  sockaddr_un e{};
                  e.sun_family = AF_UNIX;
                  std::memcpy(e.sun_path + 1, nome.data(), nome.size());
                  const auto tamanho = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + nome.size());
                  if (::connect(s, reinterpret_cast<sockaddr*>(&e), tamanho) != 0) return 1;
                  return ::write(s, "mostrar\n", 8) == 8 ? 0 : 2;
              }),
              0);
    EXPECT_FALSE(primeira->primeira->aceitar_segunda_partida());
}

INSTANTIATE_TEST_SUITE_P(, Instancia, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "PastaDeExecucao" : "NomeAbstrato"; });
INSTANTIATE_TEST_SUITE_P(, InstanciaPeloNomeAbstrato, ::testing::Values(false),
                         [](const auto&) { return "NomeAbstrato"; });

}  // namespace
}  // namespace miru::plataforma::posix
