#pragma once
// What only a person at the machine can see: the question asked, the answer read from the
// standard input (a console, or a pipe of answers), the end of it taken as no answer.
#include <istream>
#include <ostream>
#include <string>

namespace miru::verificador {

enum class Resposta { sim, nao, sem_resposta };

// "s"/"sim" or "n"/"nao" (any case, blanks around); anything else asks again.
Resposta ler_resposta(std::istream& entrada, std::ostream& saida, const std::string& pergunta);

}  // namespace miru::verificador
