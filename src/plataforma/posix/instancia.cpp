/*
 * Decides at start whether this process becomes the listening one or hands over to a process
 * already running. The entry point tries a socket file in the runtime folder and falls back to an
 * abstract name; both routes take a file lock first, where one can be opened, and only then bind
 * the socket. Losing the lock leads to a connection attempt that wakes the holder, and winning it
 * yields an object that owns both descriptors until it is destroyed. Errors are read from errno
 * right after the failing call, so cleanup must come after the message is built.
 */
#include "plataforma/posix/instancia.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <fcntl.h>

#include "comum/log.h"
#include "plataforma/posix/pastas.h"

namespace miru::plataforma::posix {

namespace {

constexpr char kAviso[] = "mostrar\n";
// A first process holds the lock a moment before it listens.
constexpr auto kEsperaPelaPrimeira = std::chrono::seconds(5);

std::string falha(const std::string& passo) { return "instancia unica: " + passo + ": " + std::strerror(errno); }

// Takes the descriptor by reference and resets it to -1, so closing twice is harmless and a stale
// number cannot close a descriptor that was reused later. Closing a held lock file also releases
// its lock.
void fechar(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

struct Endereco {
    sockaddr_un un{};
    socklen_t tamanho = 0;
};

// The path needs room for its final NUL, which the zeroed struct already supplies. With a 108-byte
// sun_path, 107 characters fit and 108 give nullopt, which sends the caller to the abstract name
// instead of binding a cut path.
std::optional<Endereco> endereco_de_arquivo(const std::string& caminho) {
    Endereco e;
    e.un.sun_family = AF_UNIX;
    if (caminho.size() >= sizeof e.un.sun_path) return std::nullopt;
    std::memcpy(e.un.sun_path, caminho.data(), caminho.size());
    e.tamanho = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + caminho.size() + 1);
    return e;
}

Endereco endereco_abstrato(const std::string& nome) {
    Endereco e;
    e.un.sun_family = AF_UNIX;
    const std::size_t n = std::min(nome.size(), sizeof(e.un.sun_path) - 1);
    std::memcpy(e.un.sun_path + 1, nome.data(), n);  // sun_path[0] = 0: abstract namespace
    // The length ends exactly at the last character: in the abstract namespace every byte counted
    // is part of the name, so counting the trailing zeros would produce a different address.
    e.tamanho = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return e;
}

int novo_soquete() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

enum class Contato { entregue, recusado, de_outro_usuario };

// Tells the running process to come forward, only when it is this user's.
Contato avisar(const Endereco& e) {
    int cliente = novo_soquete();
    if (cliente < 0) return Contato::recusado;
    Contato c = Contato::recusado;
    if (::connect(cliente, reinterpret_cast<const sockaddr*>(&e.un), e.tamanho) == 0) {
        // On the connecting side the credentials are those of the process that called listen, so
        // this identifies the owner of the name before anything is sent.
        if (!mesmo_usuario(cliente)) {
            c = Contato::de_outro_usuario;
        } else {
            // The result of the write is not used, since the accepting side looks only at who
            // connected and never reads the text.
            [[maybe_unused]] auto escritos = ::write(cliente, kAviso, sizeof kAviso - 1);
            c = Contato::entregue;
        }
    }
    ::close(cliente);
    return c;
}

int escutar(const Endereco& e) {
    int servidor = novo_soquete();
    if (servidor < 0) return -1;
    if (::bind(servidor, reinterpret_cast<const sockaddr*>(&e.un), e.tamanho) != 0 || ::listen(servidor, 8) != 0) {
        // close may overwrite errno, and abstrata compares it with EADDRINUSE to choose between
        // retrying and giving up.
        const int erro_original = errno;
        ::close(servidor);
        errno = erro_original;
        return -1;
    }
    return servidor;
}

// A lock held for the life of the first process; -1 when the file cannot be opened, `livre`
// false when another process holds it.
int travar(const std::filesystem::path& arquivo, bool& livre) {
    // Stays false on any failure, so a caller has to look at the descriptor first: -1 means the
    // file could not be opened, not that another process holds the lock.
    livre = false;
    const int trava = ::open(arquivo.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (trava < 0) return -1;
    // LOCK_NB makes a second start return at once instead of waiting for the first to exit. The
    // kernel drops the lock when the process dies, so a lock file left on disk blocks nobody.
    livre = ::flock(trava, LOCK_EX | LOCK_NB) == 0;
    return trava;
}

// The second start: tells the first, which may not listen yet.
Resultado<Reserva> avisar_a_primeira(const Endereco& e) {
    const auto fim = std::chrono::steady_clock::now() + kEsperaPelaPrimeira;
    // Tries at least once, then every 50 ms until the five seconds are over, which is at most
    // about a hundred attempts. The steady clock keeps a change of the system time from stretching
    // or cutting the wait.
    do {
        switch (avisar(e)) {
            case Contato::entregue:
                return Reserva{};
            case Contato::de_outro_usuario:
                registrar("[miru] instancia unica: o nome esta com outro usuario; o cliente que ja roda nao foi avisado");
                // The held lock already proves that a client is running, so this start still ends
                // as handed over even though nobody was told.
                return Reserva{};
            case Contato::recusado:
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < fim);
    return erro("instancia unica: outra instancia tem a trava mas nao responde");
}

Resultado<Reserva> por_arquivo(const std::filesystem::path& pasta, const std::string& chave, const Endereco& e) {
    bool livre = false;
    int trava = travar(pasta / ("instancia-" + chave + ".trava"), livre);
    if (trava < 0) return erro(falha("abrir a trava em " + pasta.string()));
    if (!livre) {
        // Closes only this process's own open of the file; the holder's lock belongs to a
        // different open and is not affected.
        fechar(trava);
        return avisar_a_primeira(e);
    }
    // The lock is ours for the life of the process: a socket file left there is stale.
    ::unlink(e.un.sun_path);
    int servidor = escutar(e);
    if (servidor < 0) {
        auto texto = falha(std::string("escutar em ") + e.un.sun_path);
        fechar(trava);
        return erro(texto);
    }
    return Reserva{InstanciaUnica(servidor, trava)};
}

Resultado<Reserva> abstrata(const std::string& nome, const std::optional<std::filesystem::path>& pasta) {
    const Endereco e = endereco_abstrato(nome);
    bool livre = true;
    // Without a data folder, or when the lock file cannot be opened, trava is -1 and livre no
    // longer matters: the bind on the name alone then decides who is first.
    int trava = pasta ? travar(*pasta / "instancia.trava", livre) : -1;
    if (trava >= 0 && !livre) {
        fechar(trava);
        return avisar_a_primeira(e);
    }
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        // No cleanup of a stale name is needed here, because the kernel frees an abstract name
        // once its socket is closed.
        if (int servidor = escutar(e); servidor >= 0) return Reserva{InstanciaUnica(servidor, trava)};
        if (errno != EADDRINUSE) {
            auto texto = falha("reservar o nome");
            fechar(trava);
            return erro(texto);
        }
        switch (avisar(e)) {
            case Contato::entregue:
                fechar(trava);
                return Reserva{};
            case Contato::de_outro_usuario:
                registrar("[miru] instancia unica: o nome esta com outro usuario; este cliente segue sozinho");
                // The lock is kept although there is no socket, so a later start on the same
                // folder still learns that this client is running.
                return Reserva{InstanciaUnica(-1, trava)};
            case Contato::recusado:
                break;  // it went away between bind and connect: try again
        }
    }
    fechar(trava);
    return erro("instancia unica: nao consegui reservar o nome nem falar com a outra instancia");
}

}  // namespace

// The source is left with -1 in both fields, so its destructor closes nothing and each descriptor
// keeps a single owner.
InstanciaUnica::InstanciaUnica(InstanciaUnica&& outra) noexcept
    : soquete_(std::exchange(outra.soquete_, -1)), trava_(std::exchange(outra.trava_, -1)) {}

InstanciaUnica& InstanciaUnica::operator=(InstanciaUnica&& outra) noexcept {
    // Without this test, a self-assignment would close the very descriptors it is meant to keep.
    if (this != &outra) {
        fechar(soquete_);
        fechar(trava_);
        soquete_ = std::exchange(outra.soquete_, -1);
        trava_ = std::exchange(outra.trava_, -1);
    }
    return *this;
}

InstanciaUnica::~InstanciaUnica() {
    fechar(soquete_);
    fechar(trava_);
}

bool InstanciaUnica::aceitar_segunda_partida() const {
    if (soquete_ < 0) return false;
    // The socket is created in blocking mode, so call this when soquete() is readable; otherwise
    // the thread waits here for the next start.
    int cliente = ::accept4(soquete_, nullptr, nullptr, SOCK_CLOEXEC);
    if (cliente < 0) return false;
    const bool valido = mesmo_usuario(cliente);
    ::close(cliente);
    return valido;
}

bool mesmo_usuario(int soquete) {
    ucred credenciais{};
    socklen_t tamanho = sizeof credenciais;
    return ::getsockopt(soquete, SOL_SOCKET, SO_PEERCRED, &credenciais, &tamanho) == 0 &&
           tamanho == sizeof credenciais && credenciais.uid == ::getuid();
}

std::string resumo_do_nome(std::string_view texto) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    // Reading the bytes as unsigned matters: a signed char above 127 would be sign-extended and
    // change the upper bits of the hash. The multiplication wraps modulo 2^64 by design.
    for (unsigned char c : texto) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    // Sixteen digits plus the NUL. Zero padding keeps the width fixed, so a hash of 0x1f prints as
    // 000000000000001f.
    char saida[17];
    std::snprintf(saida, sizeof saida, "%016llx", static_cast<unsigned long long>(h));
    return saida;
}

std::string nome_abstrato(const std::string& id_do_app, const std::string& chave) {
    // The user id keeps users apart in a namespace that has no file permissions: user 1000 gets a
    // name containing /1000/.
    return "miru-instancia/" + id_do_app + "/" + std::to_string(::getuid()) + "/" + chave;
}

Resultado<Reserva> reservar_instancia(const std::string& id_do_app, const std::string& chave,
                                      const std::optional<std::filesystem::path>& pasta_de_dados) {
    if (auto pasta = pasta_de_execucao(id_do_app)) {
        // A path too long for a socket address falls through to the abstract route, just like a
        // missing runtime folder.
        if (auto e = endereco_de_arquivo((*pasta / ("instancia-" + chave)).string())) return por_arquivo(*pasta, chave, *e);
    }
    return abstrata(nome_abstrato(id_do_app, chave), pasta_de_dados);
}

}  // namespace miru::plataforma::posix
