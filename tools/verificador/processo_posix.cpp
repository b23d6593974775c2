#include "verificador/processo.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace miru::verificador {

struct Processo::Impl {
    pid_t pid = 0;
    std::optional<int> fim;
};

Ambiente ambiente_atual() {
    Ambiente ambiente;
    for (char** v = environ; *v; ++v) {
        const std::string par = *v;
        const auto igual = par.find('=');
        if (igual != std::string::npos && igual > 0) ambiente[par.substr(0, igual)] = par.substr(igual + 1);
    }
    return ambiente;
}

std::filesystem::path este_programa() {
    std::error_code falha;
    auto caminho = std::filesystem::read_symlink("/proc/self/exe", falha);
    return falha ? std::filesystem::path() : caminho;
}

Processo::Processo(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Processo::~Processo() { encerrar(); }

Resultado<std::unique_ptr<Processo>> Processo::iniciar(const std::filesystem::path& programa, const Ambiente& ambiente,
                                                       const std::filesystem::path& saida) {
    std::vector<std::string> pares;
    for (const auto& [nome, valor] : ambiente) pares.push_back(nome + "=" + valor);
    std::vector<char*> envp;
    for (auto& p : pares) envp.push_back(p.data());
    envp.push_back(nullptr);
    std::string nome = programa.string();
    char* argv[] = {nome.data(), nullptr};

    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    posix_spawn_file_actions_adddup2(&acoes, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&acoes, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Nothing else of this process: an inherited listening socket would keep the relay's port
    // taken after the relay stops.
    posix_spawn_file_actions_addclosefrom_np(&acoes, STDERR_FILENO + 1);
    // Its own process group: ending it never reaches the verifier.
    posix_spawnattr_t atributos;
    posix_spawnattr_init(&atributos);
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&atributos, 0);
    auto impl = std::make_unique<Impl>();
    const int falha = posix_spawn(&impl->pid, nome.c_str(), &acoes, &atributos, argv, envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    posix_spawnattr_destroy(&atributos);
    if (falha != 0) return erro("nao consegui iniciar " + nome + ": " + std::string(strerror(falha)));
    return std::make_unique<Processo>(std::move(impl));
}

std::optional<int> Processo::codigo() {
    if (impl_->fim || impl_->pid == 0) return impl_->fim;
    int status = 0;
    if (waitpid(impl_->pid, &status, WNOHANG) == impl_->pid)
        impl_->fim = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return impl_->fim;
}

unsigned long Processo::id() const { return static_cast<unsigned long>(impl_->pid); }

void Processo::encerrar() {
    if (codigo() || impl_->pid == 0) return;
    kill(impl_->pid, SIGTERM);
    for (int i = 0; i < 50 && !codigo(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (codigo()) return;
    kill(impl_->pid, SIGKILL);
    int status = 0;
    waitpid(impl_->pid, &status, 0);
    impl_->fim = 128 + SIGKILL;
}

}  // namespace miru::verificador
