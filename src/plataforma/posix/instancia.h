#pragma once
// One client per user and data folder, on a socket no other user can take: a file socket in the
// user's private runtime folder ($XDG_RUNTIME_DIR/<app id>/, 0700), guarded by a lock held for
// the life of the process. Without a usable runtime folder, the lock lives in the (private) data
// folder and the running client listens on an abstract socket whose peer is checked both ways: a
// listener of another user is never handed over to, and a start of another user never brings
// this client forward. Another user who takes the abstract name first can keep a second start
// from bringing the window forward, never from starting or from knowing it runs.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "comum/resultado.h"

namespace miru::plataforma::posix {

// The listening side of the first process; closes its descriptors when it goes.
class InstanciaUnica {
public:
    InstanciaUnica() = default;
    InstanciaUnica(int soquete, int trava) : soquete_(soquete), trava_(trava) {}
    InstanciaUnica(InstanciaUnica&& outra) noexcept;
    InstanciaUnica& operator=(InstanciaUnica&& outra) noexcept;
    ~InstanciaUnica();

    // -1 when no one can be told (the name was taken by another user): this process runs alone.
    int soquete() const { return soquete_; }
    // Accepts one waiting start; true when it came from this user.
    bool aceitar_segunda_partida() const;

private:
    int soquete_ = -1;
    int trava_ = -1;
};

// What the process should do at start.
struct Reserva {
    std::optional<InstanciaUnica> primeira;  // set: this is the first process; empty: handed over
};

// `chave` tells data folders apart (two clients on different folders may run side by side);
// `pasta_de_dados`, private to the user, holds the lock when there is no runtime folder.
Resultado<Reserva> reservar_instancia(const std::string& id_do_app, const std::string& chave,
                                      const std::optional<std::filesystem::path>& pasta_de_dados);

// The peer of a connected Unix socket runs as this user.
bool mesmo_usuario(int soquete);

// A stable 64-bit FNV-1a hash as 16 hex digits: the data folder's part of the socket's name.
std::string resumo_do_nome(std::string_view texto);

// The abstract socket's name (without the leading NUL), for the fallback.
std::string nome_abstrato(const std::string& id_do_app, const std::string& chave);

}  // namespace miru::plataforma::posix
