/*
 * Creates and replaces files through POSIX calls. A replacement is written to a temporary file in
 * the target's folder, flushed, closed and renamed over the target, so a reader finds either the
 * old content or the new.
 */
#include "plataforma/arquivo_atomico.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace miru::plataforma {

namespace {
std::string erro_do_sistema(const char* passo) { return std::string(passo) + ": " + std::strerror(errno); }
}  // namespace

Resultado<bool> criar_arquivo_novo(const std::filesystem::path& arquivo) {
    // O_CREAT with O_EXCL makes the existence check and the creation one step, so of two callers
    // racing for a name only one gets true.
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno == EEXIST) return false;
    return erro(erro_do_sistema("criar"));
}

Resultado<void> escrever_atomico(const std::filesystem::path& arquivo, std::string_view conteudo) {
    // mkstemp creates the file with mode 0600 whatever the umask.
    std::string modelo = (arquivo.parent_path() / ("." + arquivo.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(modelo.data());
    if (fd < 0) return erro(erro_do_sistema("criar arquivo temporario"));
    // The error text is built first, because close and unlink may change errno.
    const auto desistir = [&](const char* passo) {
        std::string texto = erro_do_sistema(passo);
        ::close(fd);
        ::unlink(modelo.c_str());
        return erro(texto);
    };
    // write may take fewer bytes than asked: if 4 of 10 go out, the next call sends the 6 from
    // offset 4. A signal before any byte is written only repeats the call.
    for (std::size_t escrito = 0; escrito < conteudo.size();) {
        const ssize_t n = ::write(fd, conteudo.data() + escrito, conteudo.size() - escrito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return desistir("escrever");
        escrito += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, or a crash could leave the final name pointing at data that never
    // reached the disk.
    if (::fsync(fd) != 0) return desistir("fsync");
    // Does not go through desistir, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        std::string texto = erro_do_sistema("fechar");
        ::unlink(modelo.c_str());
        return erro(texto);
    }
    if (::rename(modelo.c_str(), arquivo.c_str()) != 0) {
        std::string texto = erro_do_sistema("renomear");
        ::unlink(modelo.c_str());
        return erro(texto);
    }
    // The rename itself reaches the disk with the folder's entry.
    if (const int pasta = ::open(arquivo.parent_path().c_str(), O_RDONLY | O_DIRECTORY); pasta >= 0) {
        ::fsync(pasta);
        ::close(pasta);
    }
    return sucesso();
}

}  // namespace miru::plataforma
