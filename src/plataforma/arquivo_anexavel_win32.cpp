/*
 * Appends to a file through a C runtime descriptor, which the caller gets from abrir_para_anexar
 * and must give back to fechar_arquivo. Nothing is kept between calls. The descriptor calls report
 * errno's text, the folder call its error_code's.
 */
#include "plataforma/arquivo_anexavel.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace miru::plataforma {

namespace {
std::string erro_do_sistema() { return std::strerror(errno); }
}  // namespace

Resultado<void> criar_pasta_privada(const std::filesystem::path& pasta) {
    // Under the user's profile, whose ACL already keeps other users out; the folder inherits it.
    std::error_code falha;
    // An existing folder returns false without an error, so falha alone decides.
    std::filesystem::create_directories(pasta, falha);
    if (falha) return erro(falha.message());
    return sucesso();
}

Resultado<int> abrir_para_anexar(const std::filesystem::path& arquivo) {
    // Without _O_BINARY the runtime would write each "\n" as "\r\n".
    const int fd = ::_wopen(arquivo.wstring().c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                            _S_IREAD | _S_IWRITE);
    if (fd < 0) return erro(erro_do_sistema());
    return fd;
}

Resultado<void> anexar(int descritor, std::string_view texto) {
    for (std::size_t escrito = 0; escrito < texto.size();) {
        // _write takes an unsigned count and returns an int; 1 GiB fits both, so 2.5 GiB goes as
        // 1, 1 and 0.5.
        const auto bloco = static_cast<unsigned>(std::min<std::size_t>(texto.size() - escrito, 1u << 30));
        const int n = ::_write(descritor, texto.data() + escrito, bloco);
        if (n < 0) return erro(erro_do_sistema());
        if (n == 0) return erro("nada escrito");
        escrito += static_cast<std::size_t>(n);
    }
    return sucesso();
}

Resultado<std::uintmax_t> tamanho_do_arquivo(int descritor) {
    const auto tamanho = ::_filelengthi64(descritor);
    if (tamanho < 0) return erro(erro_do_sistema());
    return static_cast<std::uintmax_t>(tamanho);
}

void fechar_arquivo(int descritor) {
    if (descritor >= 0) ::_close(descritor);
}

}  // namespace miru::plataforma
