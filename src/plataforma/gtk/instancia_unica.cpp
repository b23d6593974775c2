// One client per user: an abstract Unix socket named after the app id, the user id and the
// user's data folder (two clients on different data folders share nothing, so they may run side
// by side: that is how tests run in parallel). Binding is atomic and the name disappears with the
// process, so a crash leaves nothing stale behind, and no session bus is needed.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <glib-unix.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "plataforma/gtk/plataforma_gtk.h"

namespace miru::plataforma::gtk {

namespace {

socklen_t endereco(const std::string& id, const std::string& pasta, sockaddr_un& saida) {
    std::memset(&saida, 0, sizeof saida);
    saida.sun_family = AF_UNIX;
    char resumo[17];
    std::snprintf(resumo, sizeof resumo, "%016zx", std::hash<std::string>{}(pasta));
    const std::string nome = "miru-instancia/" + id + "/" + std::to_string(getuid()) + "/" + resumo;
    const std::size_t n = std::min(nome.size(), sizeof(saida.sun_path) - 1);
    std::memcpy(saida.sun_path + 1, nome.data(), n);  // sun_path[0] = 0: abstract namespace
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

bool mesmo_usuario(int soquete) {
    ucred credenciais{};
    socklen_t tamanho = sizeof credenciais;
    return getsockopt(soquete, SOL_SOCKET, SO_PEERCRED, &credenciais, &tamanho) == 0 &&
           credenciais.uid == getuid();
}

}  // namespace

Resultado<bool> PlataformaGtk::instancia_unica(const std::string& id_do_app,
                                               std::function<void()> segunda_partida) {
    sockaddr_un nome;
    const auto pasta = pasta_de_dados(id_do_app).value_or(pasta_temporaria());
    const socklen_t tamanho = endereco(id_do_app, pasta.string(), nome);
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        int servidor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (servidor < 0) return erro(std::string("instancia unica: ") + std::strerror(errno));
        if (bind(servidor, reinterpret_cast<sockaddr*>(&nome), tamanho) == 0 && listen(servidor, 8) == 0) {
            soquete_da_instancia_ = servidor;
            segunda_partida_ = std::move(segunda_partida);
            g_unix_fd_add(servidor, G_IO_IN,
                          [](gint fd, GIOCondition, gpointer dados) -> gboolean {
                              int cliente = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                              if (cliente < 0) return G_SOURCE_CONTINUE;
                              const bool valido = mesmo_usuario(cliente);
                              close(cliente);
                              auto* eu = static_cast<PlataformaGtk*>(dados);
                              if (valido && eu->segunda_partida_) eu->segunda_partida_();
                              return G_SOURCE_CONTINUE;
                          },
                          this);
            return true;
        }
        close(servidor);
        // Someone holds the name: hand over to it.
        int cliente = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (cliente < 0) return erro(std::string("instancia unica: ") + std::strerror(errno));
        if (connect(cliente, reinterpret_cast<sockaddr*>(&nome), tamanho) == 0) {
            const char aviso[] = "mostrar\n";
            [[maybe_unused]] auto escritos = write(cliente, aviso, sizeof aviso - 1);
            close(cliente);
            return false;
        }
        close(cliente);  // it went away between bind and connect: try again
    }
    return erro("instancia unica: nao consegui reservar o nome nem falar com a outra instancia");
}

}  // namespace miru::plataforma::gtk
