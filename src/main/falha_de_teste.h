#pragma once
// A crash on purpose, for the tests of the crash report: MIRU_CLIENTE_TESTE_FALHAR, read once at
// start ("segv": a write through a null pointer; "pilha": a stack overflow; "abortar": abort()).
namespace miru::diagnostico {

enum class FalhaDeTeste { acesso_invalido, pilha_esgotada, abortar };

[[noreturn]] void falhar_para_teste(FalhaDeTeste falha);
// Crashes when the environment asks for it; an unknown value is logged and ignored.
void falhar_se_pedido();

}  // namespace miru::diagnostico
