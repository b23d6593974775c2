/*
 * Appends to a file through a bare POSIX descriptor: abrir_para_anexar hands it out, anexar and
 * tamanho_do_arquivo work on it, and the caller gives it back once to fechar_arquivo. Nothing is
 * kept between calls. Failures carry the text of errno.
 */
#include "plataforma/arquivo_anexavel.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace miru::plataforma {

namespace {
std::string erro_do_sistema() { return std::strerror(errno); }
}  // namespace

Resultado<void> criar_pasta_privada(const std::filesystem::path& pasta) {
    std::error_code falha;
    if (std::filesystem::is_directory(pasta, falha)) return sucesso();
    // mkdir makes one level only, so parents come first: with only /a present, /a/b/c makes b,
    // then c. The root is its own parent, which ends the recursion.
    if (!pasta.parent_path().empty() && pasta.parent_path() != pasta)
        if (auto pai = criar_pasta_privada(pasta.parent_path()); !pai) return pai;
    // Another process may make the folder after the check above.
    if (::mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST) return erro(erro_do_sistema());
    return sucesso();
}

Resultado<int> abrir_para_anexar(const std::filesystem::path& arquivo) {
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return erro(erro_do_sistema());
    return fd;
}

Resultado<void> anexar(int descritor, std::string_view texto) {
    for (std::size_t escrito = 0; escrito < texto.size();) {
        const ssize_t n = ::write(descritor, texto.data() + escrito, texto.size() - escrito);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return erro(erro_do_sistema());
        if (n == 0) return erro("nada escrito");
        // A short write is normal: 4 of 10 bytes taken leaves 6 for the next turn.
        escrito += static_cast<std::size_t>(n);
    }
    return sucesso();
}

Resultado<std::uintmax_t> tamanho_do_arquivo(int descritor) {
    struct stat dados {};
    if (::fstat(descritor, &dados) != 0) return erro(erro_do_sistema());
    return static_cast<std::uintmax_t>(dados.st_size);
}

void fechar_arquivo(int descritor) {
    if (descritor >= 0) ::close(descritor);
}

}  // namespace miru::plataforma
