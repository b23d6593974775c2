/*
 * Creates, checks and narrows folders and files so that group and others have no access to them.
 * Folder checks look at type, owner and mode bits together, and the runtime folder is checked on
 * an open descriptor so that the folder tested is the one changed. New files and temporary folders
 * get their restrictive mode in the creating call itself, which leaves no moment when they are
 * open. Failures come back as a result or nullopt, while the tree walks skip entries they cannot
 * handle.
 */
#include "plataforma/posix/pastas.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "comum/log.h"

namespace miru::plataforma::posix {

namespace fs = std::filesystem;

namespace {

constexpr auto kAlheias = fs::perms::group_all | fs::perms::others_all;

std::string falha_do_sistema(const std::string& passo) { return passo + ": " + std::strerror(errno); }

// A folder of this user that nobody else can enter, checked on the folder itself (no link).
bool pasta_so_minha(const fs::path& pasta) {
    struct stat info {};
    // The mask 077 covers all group and other bits: 0700 passes, while 0750 leaves 050 and is
    // refused.
    return ::lstat(pasta.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 077) == 0;
}

}  // namespace

Resultado<bool> tornar_privada(const fs::path& pasta) {
    std::error_code ec;
    const auto estado = fs::status(pasta, ec);
    if (!fs::exists(estado)) {
        fs::create_directories(pasta, ec);
        if (ec) return erro("criar a pasta de dados " + pasta.string() + ": " + ec.message());
        // create_directories gives the folder a mode that depends on the umask, so the owner-only
        // mode is set explicitly before the caller writes anything.
        fs::permissions(pasta, fs::perms::owner_all, fs::perm_options::replace, ec);
        if (ec) return erro("proteger a pasta de dados " + pasta.string() + ": " + ec.message());
        return false;
    }
    if (!fs::is_directory(estado)) return erro("a pasta de dados nao e uma pasta: " + pasta.string());
    if ((estado.permissions() & kAlheias) == fs::perms::none) return false;

    // The top folder is closed before the walk, so other users can no longer reach the entries
    // below by path while their modes are still being changed.
    fs::permissions(pasta, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) return erro("proteger a pasta de dados " + pasta.string() + ": " + ec.message());
    // Files written before the folder was closed may be readable by others: only a tree that was
    // open needs this walk, so it runs once.
    for (fs::recursive_directory_iterator it(pasta, fs::directory_options::skip_permission_denied, ec), fim;
         !ec && it != fim; it.increment(ec)) {
        std::error_code ignorado;
        // A link may point outside the tree, and its target is not ours to change.
        if (it->is_symlink(ignorado)) continue;
        // Only group and other bits are removed, so the owner's stay as they were: 0644 becomes
        // 0600 and 0755 becomes 0700. An entry that cannot be changed does not stop the walk.
        fs::permissions(it->path(), kAlheias, fs::perm_options::remove | fs::perm_options::nofollow, ignorado);
    }
    registrar("[miru] a pasta de dados estava aberta a outros usuarios; agora so o usuario a le: " + pasta.string());
    return true;
}

std::optional<fs::path> pasta_de_execucao(const std::string& nome) {
    const char* base = std::getenv("XDG_RUNTIME_DIR");
    // The parent is checked as well, because anyone able to write in it could replace the folder
    // created below. Requiring a leading slash also rejects an empty variable.
    if (base == nullptr || base[0] != '/' || !pasta_so_minha(base)) return std::nullopt;
    const fs::path pasta = fs::path(base) / nome;
    // An existing entry is accepted here only provisionally; the checks on the descriptor decide
    // whether it is a folder of this user.
    if (::mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    // Opened without following a link, then checked and narrowed on the descriptor itself.
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    const bool minha = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
                       ((info.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    if (!minha) return std::nullopt;
    return pasta;
}

Resultado<fs::path> nova_pasta_privada(const fs::path& base, const std::string& prefixo) {
    std::string modelo = (base / (prefixo + "XXXXXX")).string();
    // mkdtemp creates the folder with mode 0700 and writes the chosen characters over the six X in
    // place, so modelo holds the real path afterwards.
    if (::mkdtemp(modelo.data()) == nullptr) return erro(falha_do_sistema("criar uma pasta em " + base.string()));
    return fs::path(modelo);
}

Resultado<void> gravar_arquivo_novo(const fs::path& arquivo, std::string_view conteudo) {
    // O_EXCL guarantees that this call created the file, which is why the error path below may
    // delete it without touching someone else's.
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return erro(falha_do_sistema("criar " + arquivo.string()));
    for (std::size_t escrito = 0; escrito < conteudo.size();) {
        const ssize_t n = ::write(fd, conteudo.data() + escrito, conteudo.size() - escrito);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, since retrying without progress could loop forever. A short
        // write is normal and the loop continues from where it stopped.
        if (n <= 0) {
            std::string texto = falha_do_sistema("escrever " + arquivo.string());
            ::close(fd);
            ::unlink(arquivo.c_str());
            return erro(texto);
        }
        escrito += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) return erro(falha_do_sistema("fechar " + arquivo.string()));
    return sucesso();
}

// Returns the union of the modes, not the mode of one entry: 0640 and 0604 together give 0644. A
// missing folder has unknown permissions, which the mask turns into every bit set, so it reads as
// wide open.
fs::perms permissoes_mais_abertas(const fs::path& pasta) {
    std::error_code ec;
    fs::perms todas = fs::symlink_status(pasta, ec).permissions();
    for (fs::recursive_directory_iterator it(pasta, fs::directory_options::skip_permission_denied, ec), fim;
         !ec && it != fim; it.increment(ec)) {
        std::error_code ignorado;
        // Links are left out because Linux reports them as 0777 whatever their target allows,
        // which would hide the real result.
        if (it->is_symlink(ignorado)) continue;
        todas |= it->symlink_status(ignorado).permissions() & fs::perms::mask;
    }
    return todas & fs::perms::mask;
}

}  // namespace miru::plataforma::posix
