#include "comum/resultado.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace miru {
namespace {

Resultado<int> numero(bool ok) {
    if (!ok) return erro("sem numero");
    return 7;
}
Resultado<void> feito(bool ok) {
    if (!ok) return erro("nao feito");
    return sucesso();
}
Resultado<std::unique_ptr<std::string>> caixa(bool ok) {
    if (!ok) return erro("sem caixa");
    return std::make_unique<std::string>("dentro");
}

// Each step is tried in turn; `passos` counts the ones that ran after their TENTAR.
Resultado<std::string> juntar(bool a, bool b, bool c, int& passos) {
    const int n = TENTAR(numero(a));
    ++passos;
    TENTAR(feito(b));
    ++passos;
    auto texto = TENTAR(caixa(c));
    ++passos;
    return std::to_string(n) + *texto;
}

TEST(Tentar, DaOValorOuDevolveOPrimeiroErroSemSeguir) {
    struct Caso {
        bool a, b, c;
        const char* esperado;  // the value, or the error text
        int passos;
    };
    const Caso casos[] = {
        {true, true, true, "7dentro", 3},
        {false, true, true, "sem numero", 0},
        {true, false, true, "nao feito", 1},
        {true, true, false, "sem caixa", 2},
        {false, false, false, "sem numero", 0},
    };
    for (const auto& caso : casos) {
        int passos = 0;
        auto r = juntar(caso.a, caso.b, caso.c, passos);
        EXPECT_EQ(r.ok() ? *r : r.erro(), caso.esperado) << caso.a << caso.b << caso.c;
        EXPECT_EQ(r.ok(), caso.passos == 3);
        EXPECT_EQ(passos, caso.passos) << caso.a << caso.b << caso.c;
    }
}

}  // namespace
}  // namespace miru
