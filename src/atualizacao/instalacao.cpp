/*
 * Takes a Debian package from bytes in memory to an installed program in two stages.
 * preparar_instalacao checks the leading bytes, writes the file into a folder closed to other
 * users and returns a closure; running that closure starts pkexec with apt-get, waits for it and
 * turns its exit status into a sentence for the seller. pode_instalar_pacote is a separate check
 * of whether this executable and this computer can take that route.
 */
#include "atualizacao/instalacao.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plataforma/arquivo_atomico.h"

extern char** environ;

namespace miru::atualizacao {

namespace {

// pkexec's own exit codes: the prompt was dismissed; no authorisation (no right, no agent).
constexpr int kPromptFechado = 126;
constexpr int kSemAutorizacao = 127;

// Tries nome in each folder of a colon-separated list. Empty entries, which a shell would take as
// the current folder, are skipped.
bool executavel_no_caminho(std::string_view nome, std::string_view caminho) {
    // The last folder sets inicio to size() + 1, which ends the loop: for "/bin", fim is 4 and
    // inicio becomes 5. An empty list makes one turn and finds nothing.
    for (std::size_t inicio = 0; inicio <= caminho.size();) {
        auto fim = caminho.find(':', inicio);
        if (fim == std::string_view::npos) fim = caminho.size();
        const auto pasta = caminho.substr(inicio, fim - inicio);
        if (!pasta.empty() && ::access((std::string(pasta) + "/" + std::string(nome)).c_str(), X_OK) == 0) return true;
        inicio = fim + 1;
    }
    return false;
}

}  // namespace

// The final space belongs to the pattern: ar pads member names with spaces, so a longer name that
// merely begins with debian-binary does not match. Nothing after this prefix is examined here.
Resultado<void> conferir_formato_linux(std::string_view pacote) {
    // An ar archive whose first member is debian-binary: what dpkg itself checks first.
    if (!pacote.starts_with("!<arch>\ndebian-binary ")) return erro("o pacote de atualizacao nao e um pacote Debian");
    return sucesso();
}

Resultado<void> pode_instalar_pacote(const std::filesystem::path& executavel, const std::filesystem::path& do_pacote,
                                     std::string_view caminho) {
    // Once apt-get replaced the file this process runs, the system names it "… (deleted)": still
    // the package's program, which a newer version may update again.
    std::string proprio = executavel.string();
    if (constexpr std::string_view kSubstituido = " (deleted)"; proprio.ends_with(kSubstituido))
        proprio.resize(proprio.size() - kSubstituido.size());
    // Compared as text, so another spelling of the same path counts as a different program.
    if (proprio != do_pacote.string())
        return erro("este cliente (" + proprio + ") nao e o do pacote miru-cliente: ele se atualiza so pelo pacote");
    if (!executavel_no_caminho("pkexec", caminho))
        return erro("sem o pkexec este computador nao pede a autorizacao para instalar; peca a quem administra "
                    "este computador para instalar o pkexec ou as atualizacoes do pacote miru-cliente");
    if (::access(std::string(kAptGet).c_str(), X_OK) != 0) return erro("sem o apt-get nao ha como instalar o pacote");
    return sucesso();
}

Resultado<std::filesystem::path> guardar_pacote(const std::filesystem::path& pasta, const std::string& versao,
                                                std::string_view pacote) {
    // The version becomes part of a file name, and a separator in it could lead out of pasta.
    // 0.2.0 gives miru-cliente_0.2.0.deb.
    if (versao.empty() || versao.find_first_of("/\\") != std::string::npos || versao.starts_with('.'))
        return erro("versao invalida para o nome do pacote: " + versao);
    std::error_code ec;
    std::filesystem::create_directories(pasta, ec);
    if (ec) return erro("criar " + pasta.string() + ": " + ec.message());
    // create_directories leaves an existing folder's mode alone and gives a new one the umask's,
    // so the mode is set on each call, before the package is written.
    if (::chmod(pasta.c_str(), 0700) != 0) return erro("fechar " + pasta.string() + ": " + std::strerror(errno));
    const auto arquivo = pasta / ("miru-cliente_" + versao + ".deb");
    if (auto escrito = plataforma::escrever_atomico(arquivo, pacote); !escrito) return erro(escrito.erro());
    return arquivo;
}

std::vector<std::string> comando_de_instalacao(const std::filesystem::path& pacote) {
    // The absolute path: apt-get takes a local file only as a path, never as a package name.
    return {"pkexec", std::string(kAptGet), "install", "--yes", pacote.string()};
}

// Blocks the calling thread for as long as the prompt and apt-get take, so it does not belong on a
// thread that must keep responding.
Resultado<void> instalar_com_autorizacao(const std::filesystem::path& pacote, const std::string& versao) {
    // apt-get's output goes beside the package: the seller's log keeps one line of ours.
    const auto saida = pacote.parent_path() / "apt-get.log";
    const auto comando = comando_de_instalacao(pacote);
    std::vector<char*> argv;
    // The pointers lead into comando's strings, which must stay alive and unchanged until the
    // spawn; the list has to end in a null pointer.
    for (const auto& parte : comando) argv.push_back(const_cast<char*>(parte.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    // With no input to read, a question from apt-get meets end of file instead of waiting for an
    // answer.
    posix_spawn_file_actions_addopen(&acoes, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order they were added: after the open above, stderr joins the log;
    // before it, stderr would follow this process's own stdout.
    posix_spawn_file_actions_adddup2(&acoes, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    // posix_spawnp returns the error number instead of setting errno, hence strerror(falha) below.
    const int falha = ::posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    if (falha != 0)
        return erro("Nao foi possivel pedir a autorizacao para instalar (pkexec: " + std::string(std::strerror(falha)) + ").");

    int estado = 0;
    // A signal handled by this process can interrupt the wait while the child is still running;
    // only EINTR means wait again.
    while (::waitpid(pid, &estado, 0) < 0) {
        if (errno != EINTR) return erro("Nao foi possivel acompanhar a instalacao: " + std::string(std::strerror(errno)) + ".");
    }
    // WEXITSTATUS has a meaning only after a normal exit, so a child ended by a signal is sorted
    // out first.
    if (!WIFEXITED(estado)) return erro("A instalacao parou no meio (sinal " + std::to_string(WTERMSIG(estado)) + ").");
    switch (WEXITSTATUS(estado)) {
        case 0: {
            std::error_code ignorado;
            // The install has already succeeded, so a file that cannot be removed does not turn it
            // into an error. The other outcomes leave the package in place.
            std::filesystem::remove(pacote, ignorado);
            return sucesso();
        }
        case kPromptFechado:
            return erro("A instalacao foi cancelada; a versao " + versao + " sera oferecida de novo mais tarde.");
        case kSemAutorizacao:
            return erro("Sem permissao para instalar: peca a quem administra este computador para instalar a versao " +
                        versao + ".");
        default:
            return erro("O apt-get terminou com o codigo " + std::to_string(WEXITSTATUS(estado)) + "; veja " +
                        saida.string() + ".");
    }
}

Resultado<plataforma::PassoDaVendedora> preparar_instalacao(const std::filesystem::path& pasta,
                                                            const plataforma::PacoteDeAtualizacao& pacote) {
    if (auto formato = conferir_formato_linux(pacote.bytes); !formato) return erro(formato.erro());
    auto guardado = guardar_pacote(pasta, pacote.versao, pacote.bytes);
    if (!guardado) return erro(guardado.erro());
    // Path and version are copied into the closure because pacote is a reference that may be gone
    // when the closure runs; the bytes are not captured, only their place on disk.
    return plataforma::PassoDaVendedora([arquivo = *guardado, versao = pacote.versao] {
        return instalar_com_autorizacao(arquivo, versao);
    });
}

}  // namespace miru::atualizacao
