#include "atualizacao/instalacao.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace miru::atualizacao {

namespace {
std::string erro_do_sistema(const std::string& passo) { return passo + ": " + std::strerror(errno); }
}  // namespace

Resultado<void> conferir_formato_linux(std::string_view pacote) {
    if (!pacote.starts_with("\x7f" "ELF")) return erro("o pacote de atualizacao nao e um executavel ELF");
    return sucesso();
}

Resultado<void> substituir_executavel(const std::filesystem::path& alvo, std::string_view pacote) {
    std::string modelo = (alvo.parent_path() / ("." + alvo.filename().string() + ".novo.XXXXXX")).string();
    const int fd = ::mkstemp(modelo.data());
    if (fd < 0) return erro(erro_do_sistema("criar o arquivo novo em " + alvo.parent_path().string()));
    const auto desistir = [&](const std::string& passo) {
        std::string texto = erro_do_sistema(passo);
        ::close(fd);
        ::unlink(modelo.c_str());
        return erro(texto);
    };
    for (std::size_t escrito = 0; escrito < pacote.size();) {
        const ssize_t n = ::write(fd, pacote.data() + escrito, pacote.size() - escrito);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return desistir("escrever o pacote");
        escrito += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd, 0755) != 0) return desistir("tornar o pacote executavel");
    if (::fsync(fd) != 0) return desistir("gravar o pacote");
    if (::close(fd) != 0) {
        std::string texto = erro_do_sistema("fechar o pacote");
        ::unlink(modelo.c_str());
        return erro(texto);
    }
    if (::rename(modelo.c_str(), alvo.c_str()) != 0) {
        std::string texto = erro_do_sistema("substituir " + alvo.string());
        ::unlink(modelo.c_str());
        return erro(texto);
    }
    if (const int pasta = ::open(alvo.parent_path().c_str(), O_RDONLY | O_DIRECTORY); pasta >= 0) {
        ::fsync(pasta);
        ::close(pasta);
    }
    return sucesso();
}

Resultado<std::filesystem::path> appimage_substituivel() {
    const char* appimage = std::getenv("APPIMAGE");
    if (appimage == nullptr || *appimage == '\0')
        return erro("o cliente nao roda de um AppImage; atualize-o pelo pacote da distribuicao");
    const std::filesystem::path alvo(appimage);
    std::error_code ec;
    if (!alvo.is_absolute() || !std::filesystem::is_regular_file(alvo, ec))
        return erro("APPIMAGE nao aponta para um arquivo: " + alvo.string());
    if (::access(alvo.parent_path().c_str(), W_OK) != 0)
        return erro("sem permissao para substituir o AppImage em " + alvo.parent_path().string());
    return alvo;
}

Resultado<void> instalar_appimage(std::string_view pacote) {
    if (auto formato = conferir_formato_linux(pacote); !formato) return formato;
    auto alvo = appimage_substituivel();
    if (!alvo) return erro(alvo.erro());
    return substituir_executavel(*alvo, pacote);
}

}  // namespace miru::atualizacao
