// /atualizacoes/: the client's update check. "No update" (204) unless the simulator was given a
// folder of releases (--atualizacoes): then its latest.json and the packages beside it.
#include "backend-dev/erros.h"
#include "backend-dev/recursos/recursos.h"

namespace miru::simulador {

namespace {

Resposta servir(Backend& b, Pedido& pedido) {
    const bool manifesto = pedido.caminho == "/atualizacoes/latest.json";
    // A demo without releases never greets anyone with a failed update.
    if (b.pasta_de_atualizacoes().empty()) return manifesto ? Resposta::vazia(204) : nao_encontrado();
    auto arquivo = arquivo_pedido(b.pasta_de_atualizacoes(), *pedido.parametro("*"));
    if (!arquivo) return manifesto ? Resposta::vazia(204) : nao_encontrado();
    return servir_arquivo(*arquivo);
}

}  // namespace

void rotas_de_atualizacoes(TabelaDeRotas& rotas, Backend& b) {
    rotas.adicionar("GET", "/atualizacoes/*", [&b](Pedido& p) { return servir(b, p); });
}

}  // namespace miru::simulador
