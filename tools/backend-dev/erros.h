#pragma once
// Error answers: a JSON body with `codigo` (the code the page's catalogue knows), `title`,
// `status` and `correlacaoId`, plus `erros` ({campo, mensagem}) when input fields are to blame.
#include <string>

#include "backend-dev/http.h"

namespace miru::simulador {

Resposta problema(unsigned status, const std::string& codigo, const std::string& titulo,
                  json erros = nullptr);

// The usual ones.
Resposta requisicao_invalida(const std::string& campo, const std::string& mensagem);
Resposta nao_autenticado();
Resposta proibido();
Resposta nao_encontrado();

}  // namespace miru::simulador
