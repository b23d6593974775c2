#include "main/falha_de_teste.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "comum/log.h"
#include "servicos/ambiente.h"

namespace miru::diagnostico {

namespace {

// Volatile so that the compiler cannot see the null pointer or the endless recursion and turn
// them into something else (a trap instruction, a loop).
int* volatile g_nulo = nullptr;
volatile bool g_continuar = true;

std::optional<FalhaDeTeste> falha_de_teste(const std::string& valor) {
    if (valor == "segv") return FalhaDeTeste::acesso_invalido;
    if (valor == "pilha") return FalhaDeTeste::pilha_esgotada;
    if (valor == "abortar") return FalhaDeTeste::abortar;
    return std::nullopt;
}

}  // namespace

// Outside the unnamed namespace so that a backtrace names it.
int esgotar_a_pilha(int profundidade);
__attribute__((noinline)) int esgotar_a_pilha(int profundidade) {
    volatile char bloco[4096];
    bloco[0] = static_cast<char>(profundidade);
    if (!g_continuar) return bloco[0];
    return esgotar_a_pilha(profundidade + 1) + bloco[0];
}

// Cold as a whole, so that the compiler does not split its crashing part into a local clone
// that a backtrace could not name.
__attribute__((noinline, cold)) void falhar_para_teste(FalhaDeTeste falha) {
    switch (falha) {
        case FalhaDeTeste::acesso_invalido:
            *g_nulo = 1;
            break;
        case FalhaDeTeste::pilha_esgotada:
            esgotar_a_pilha(0);
            break;
        case FalhaDeTeste::abortar:
            break;
    }
    std::abort();
}

void falhar_se_pedido() {
    const auto valor = ambiente::ler("MIRU_CLIENTE_TESTE_FALHAR");
    if (!valor) return;
    if (const auto falha = falha_de_teste(*valor)) falhar_para_teste(*falha);
    registrar("[miru] MIRU_CLIENTE_TESTE_FALHAR desconhecido: " + *valor);
}

}  // namespace miru::diagnostico
