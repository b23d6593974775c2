#include "plataforma/falhas.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include "plataforma/arquivo_anexavel.h"

namespace miru::plataforma {

namespace {

struct Sinal {
    int numero;
    const char* nome;
};
constexpr std::array<Sinal, 5> kSinais{{{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"},
                                         {SIGILL, "SIGILL"}, {SIGABRT, "SIGABRT"}}};
constexpr int kQuadros = 128;

// Made at install time: the handler reads these and nothing else.
char g_relatorio[4096];
std::string* g_cabecalho = nullptr;
std::atomic<bool> g_relatando{false};

std::size_t tamanho_da_pilha_do_tratador() { return std::max<std::size_t>(SIGSTKSZ, 64 * 1024); }

// A thread's stack set aside for the handler, switched off before it is freed at the thread's end.
struct PilhaDoTratador {
    std::unique_ptr<char[]> memoria;
    ~PilhaDoTratador() {
        if (!memoria) return;
        stack_t desligada{};
        desligada.ss_flags = SS_DISABLE;
        ::sigaltstack(&desligada, nullptr);
    }
};

void escrever(int fd, const char* texto, std::size_t tamanho) {
    while (tamanho > 0) {
        const ssize_t n = ::write(fd, texto, tamanho);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        texto += n;
        tamanho -= static_cast<std::size_t>(n);
    }
}

void escrever(int fd, const char* texto) { escrever(fd, texto, std::strlen(texto)); }

// Decimal or hexadecimal without printf (which may allocate or take locks).
void escrever_numero(int fd, unsigned long valor, unsigned base) {
    char digitos[32];
    int i = sizeof digitos;
    do {
        digitos[--i] = "0123456789abcdef"[valor % base];
        valor /= base;
    } while (valor > 0 && i > 0);
    if (base == 16) escrever(fd, "0x");
    escrever(fd, digitos + i, sizeof digitos - static_cast<std::size_t>(i));
}

const char* nome_do_sinal(int sinal) {
    for (const auto& s : kSinais)
        if (s.numero == sinal) return s.nome;
    return "?";
}

void relatar(int sinal, const siginfo_t* info) {
    const int fd = ::open(g_relatorio, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    escrever(fd, g_cabecalho->data(), g_cabecalho->size());
    escrever(fd, "sinal: ");
    escrever(fd, nome_do_sinal(sinal));
    escrever(fd, " (");
    escrever_numero(fd, static_cast<unsigned long>(sinal), 10);
    escrever(fd, "), codigo ");
    const int codigo = info ? info->si_code : 0;
    if (codigo < 0) escrever(fd, "-");
    escrever_numero(fd, static_cast<unsigned long>(codigo < 0 ? -static_cast<long>(codigo) : codigo), 10);
    if (codigo > 0 && sinal != SIGABRT) {  // a fault's address (a signal sent by a process has none)
        escrever(fd, ", endereco ");
        escrever_numero(fd, reinterpret_cast<unsigned long>(info->si_addr), 16);
    }
    escrever(fd, "\npilha:\n");
    void* quadros[kQuadros];
    const int n = ::backtrace(quadros, kQuadros);
    ::backtrace_symbols_fd(quadros, n, fd);
    ::close(fd);
}

void ao_falhar(int sinal, siginfo_t* info, void*) {
    const int erro_salvo = errno;
    // A second thread crashing meanwhile does not write over the first one's report.
    if (!g_relatando.exchange(true)) relatar(sinal, info);
    // The default action, raised again: it arrives when the handler returns (the signal is
    // blocked until then), and the process ends as it would have without us.
    struct sigaction padrao {};
    padrao.sa_handler = SIG_DFL;
    sigemptyset(&padrao.sa_mask);
    ::sigaction(sinal, &padrao, nullptr);
    errno = erro_salvo;
    ::raise(sinal);
}

}  // namespace

Resultado<void> instalar_relatorio_de_falhas(const std::filesystem::path& relatorio, std::string_view cabecalho) {
    const std::string caminho = relatorio.string();
    if (caminho.size() >= sizeof g_relatorio) return erro("caminho do relatorio longo demais: " + caminho);
    if (auto pasta = criar_pasta_privada(relatorio.parent_path()); !pasta) return pasta;
    std::memcpy(g_relatorio, caminho.c_str(), caminho.size() + 1);
    g_cabecalho = new std::string(cabecalho);  // kept until the end: a crash may come at exit

    // backtrace() loads the unwinder (libgcc_s) the first time, with malloc: now, not in a crash.
    void* quadro[1];
    ::backtrace(quadro, 1);

    // A stack overflow leaves no stack for the handler: it runs on one of its own.
    const std::size_t tamanho = tamanho_da_pilha_do_tratador();
    stack_t pilha{};
    pilha.ss_sp = new char[tamanho];
    pilha.ss_size = tamanho;
    if (::sigaltstack(&pilha, nullptr) != 0) return erro(std::string("sigaltstack: ") + std::strerror(errno));

    struct sigaction acao {};
    acao.sa_sigaction = ao_falhar;
    acao.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&acao.sa_mask);
    for (const auto& s : kSinais) sigaddset(&acao.sa_mask, s.numero);
    for (const auto& s : kSinais)
        if (::sigaction(s.numero, &acao, nullptr) != 0)
            return erro(std::string("sigaction ") + s.nome + ": " + std::strerror(errno));
    return sucesso();
}

void preparar_fio_para_falhas() {
    if (!g_cabecalho) return;
    thread_local PilhaDoTratador pilha;
    if (pilha.memoria) return;
    const std::size_t tamanho = tamanho_da_pilha_do_tratador();
    auto memoria = std::make_unique<char[]>(tamanho);
    stack_t nova{};
    nova.ss_sp = memoria.get();
    nova.ss_size = tamanho;
    if (::sigaltstack(&nova, nullptr) == 0) pilha.memoria = std::move(memoria);
}

}  // namespace miru::plataforma
