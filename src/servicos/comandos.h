#pragma once
// The host commands that the app's own pages may call, and the rule of who may call them: only a
// registered command, only from the webviews `casca` and `login`, only from the app's own origin.
#include <functional>
#include <map>
#include <string>

#include "plataforma/plataforma.h"

namespace miru {

using json = nlohmann::json;

class ComandosDoHost {
public:
    using Tratador = std::function<Resultado<json>(const json& argumentos)>;

    void registrar(const std::string& nome, Tratador tratador);
    bool registrado(const std::string& nome) const { return tratadores_.contains(nome); }

    // UI thread.
    Resultado<json> invocar(const plataforma::Invocacao& invocacao) const;

private:
    std::map<std::string, Tratador> tratadores_;
};

bool chamador_permitido(const plataforma::Invocacao& invocacao);

// Argument readers for command handlers: a missing or mistyped argument is refused before the
// command runs.
Resultado<std::string> argumento_texto(const json& argumentos, const char* nome);
Resultado<bool> argumento_booleano(const json& argumentos, const char* nome);
Resultado<double> argumento_numero(const json& argumentos, const char* nome);

}  // namespace miru
