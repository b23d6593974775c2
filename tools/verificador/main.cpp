// miru-verificador: the real-machine checklist as a program (see README.md beside this file).
#include <cstdio>

#include "verificador/navegador.h"
#include "verificador/opcoes.h"
#include "verificador/processo.h"
#include "verificador/roteiro.h"
#include "verificador/sistema.h"

int main(int argc, char** argv) {
    using namespace miru::verificador;
    const auto argumentos = argumentos_do_programa(argc, argv);
    if (auto codigo = como_navegador(argumentos)) return *codigo;
    auto opcoes = ler_opcoes(argumentos, este_programa().parent_path() / kNomeDoCliente);
    if (!opcoes) {
        std::fputs(("miru-verificador: " + opcoes.erro() + "\n").c_str(), stdout);
        return 2;
    }
    if (opcoes->ajuda) {
        std::fputs(texto_de_ajuda().c_str(), stdout);
        return 0;
    }
    return verificar(opcoes->roteiro);
}
