#pragma once
// The host commands that the app's own pages may call, and the rule of who may call them: only a
// registered command, only from the webviews `casca` and `login`, only from the app's own origin.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "plataforma/plataforma.h"

namespace miru {

using json = nlohmann::json;

// The shape of a command's arguments: each named member and its JSON type, checked in this order.
enum class TipoDoArgumento { texto, booleano, numero, lista_de_textos };
struct Argumento {
    const char* nome;
    TipoDoArgumento tipo;
};
using Forma = std::vector<Argumento>;

class ComandosDoHost {
public:
    using Tratador = std::function<Resultado<json>(const json& argumentos)>;

    // The handler runs only on arguments of this shape: it may read them without checking.
    void registrar(const std::string& nome, Forma forma, Tratador tratador);
    void registrar(const std::string& nome, Tratador tratador) { registrar(nome, {}, std::move(tratador)); }
    bool registrado(const std::string& nome) const { return comandos_.contains(nome); }

    // UI thread.
    Resultado<json> invocar(const plataforma::Invocacao& invocacao) const;

private:
    struct Comando {
        Forma forma;
        Tratador tratador;
    };
    std::map<std::string, Comando> comandos_;
};

bool chamador_permitido(const plataforma::Invocacao& invocacao);

// Argument readers for command handlers: a missing or mistyped argument is refused before the
// command runs.
Resultado<std::string> argumento_texto(const json& argumentos, const char* nome);
Resultado<bool> argumento_booleano(const json& argumentos, const char* nome);
Resultado<double> argumento_numero(const json& argumentos, const char* nome);
Resultado<std::vector<std::string>> argumento_lista_de_textos(const json& argumentos, const char* nome);
// The first argument of `forma` that is missing or of another type, refused in the words above.
Resultado<void> conferir_argumentos(const json& argumentos, const Forma& forma);

}  // namespace miru
