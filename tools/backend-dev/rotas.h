#pragma once
// The route table: one line per endpoint, (method, pattern) -> handler. A pattern is a path
// whose segments are literal text, "{name}" (one segment, handed to the handler decoded) or a
// final "*" (the rest of the path, still encoded). Literal segments win over "{name}", so
// "/v1/usuarios/novos" and "/v1/usuarios/{id}" can live side by side.
#include <functional>
#include <string>
#include <vector>

#include "backend-dev/http.h"

namespace miru::simulador {

using Manipulador = std::function<Resposta(Pedido&)>;

class TabelaDeRotas {
public:
    void adicionar(std::string metodo, std::string padrao, Manipulador fazer);

    // The handler's answer; 404 NAO_ENCONTRADO when no pattern matches, 405 (with Allow) when
    // the path matches under other methods only. HEAD is served by GET (the server drops the
    // body).
    Resposta atender(Pedido& pedido) const;

private:
    struct Rota {
        std::string metodo;
        std::vector<std::string> segmentos;
        Manipulador fazer;
    };
    std::vector<Rota> rotas_;
};

}  // namespace miru::simulador
