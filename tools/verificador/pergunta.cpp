#include "verificador/pergunta.h"

#include <algorithm>
#include <cctype>

namespace miru::verificador {

Resposta ler_resposta(std::istream& entrada, std::ostream& saida, const std::string& pergunta) {
    for (;;) {
        // The answer on a line of its own: a pipe of answers echoes nothing.
        saida << "      " << pergunta << " [s/n]\n" << std::flush;
        std::string linha;
        if (!std::getline(entrada, linha)) return Resposta::sem_resposta;
        const auto fora = [](unsigned char c) { return std::isspace(c) != 0; };
        linha.erase(linha.begin(), std::find_if_not(linha.begin(), linha.end(), fora));
        linha.erase(std::find_if_not(linha.rbegin(), linha.rend(), fora).base(), linha.end());
        std::transform(linha.begin(), linha.end(), linha.begin(), [](unsigned char c) { return std::tolower(c); });
        if (linha == "s" || linha == "sim") return Resposta::sim;
        if (linha == "n" || linha == "nao") return Resposta::nao;
        saida << "      responda s ou n\n";
    }
}

}  // namespace miru::verificador
