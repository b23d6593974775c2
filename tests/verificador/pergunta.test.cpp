// The answers a person gives at the console (or a pipe of them): yes, no, asked again, or the
// end of the input taken as no answer, never as yes.
#include <gtest/gtest.h>

#include <sstream>

#include "verificador/pergunta.h"

namespace miru::verificador {
namespace {

TEST(PerguntaDoVerificador, CadaRespostaLida) {
    struct Caso {
        const char* entrada;
        Resposta esperada;
        int perguntas;  // times the question was shown
        const char* resta;  // what the next question reads
    } casos[] = {
        {"s\n", Resposta::sim, 1, ""},
        {"  SIM \r\n", Resposta::sim, 1, ""},
        {"n\n", Resposta::nao, 1, ""},
        {"Nao\n", Resposta::nao, 1, ""},
        {"talvez\n\ns\n", Resposta::sim, 3, ""},
        {"sim\nn\n", Resposta::sim, 1, "n"},
        {"", Resposta::sem_resposta, 1, ""},
        {"ok\n", Resposta::sem_resposta, 2, ""},
        {"s", Resposta::sim, 1, ""},  // the last line without its line break
    };
    for (const auto& caso : casos) {
        std::istringstream entrada(caso.entrada);
        std::ostringstream saida;
        EXPECT_EQ(ler_resposta(entrada, saida, "viu?"), caso.esperada) << caso.entrada;
        std::size_t vezes = 0;
        for (auto p = saida.str().find("viu? [s/n]"); p != std::string::npos; p = saida.str().find("viu? [s/n]", p + 1)) ++vezes;
        EXPECT_EQ(vezes, static_cast<std::size_t>(caso.perguntas)) << caso.entrada;
        std::string resto;
        std::getline(entrada, resto);
        EXPECT_EQ(resto, caso.resta) << caso.entrada;
    }
}

}  // namespace
}  // namespace miru::verificador
