#include "servicos/comandos.h"

#include <algorithm>

namespace miru {

bool chamador_permitido(const plataforma::Invocacao& invocacao) {
    return (invocacao.rotulo == "casca" || invocacao.rotulo == "login") &&
           invocacao.origem == plataforma::Plataforma::kOrigemDoApp;
}

void ComandosDoHost::registrar(const std::string& nome, Forma forma, Tratador tratador) {
    comandos_[nome] = {std::move(forma), std::move(tratador)};
}

Resultado<json> ComandosDoHost::invocar(const plataforma::Invocacao& invocacao) const {
    if (!chamador_permitido(invocacao))
        return erro("comando " + invocacao.comando + " nao permitido para esta janela");
    auto it = comandos_.find(invocacao.comando);
    if (it == comandos_.end()) return erro("comando " + invocacao.comando + " nao encontrado");
    const json vazio = json::object();
    const json& argumentos = invocacao.argumentos.is_object() ? invocacao.argumentos : vazio;
    TENTAR(conferir_argumentos(argumentos, it->second.forma));
    return it->second.tratador(argumentos);
}

namespace {
template <class T, class Teste>
Resultado<T> ler(const json& argumentos, const char* nome, const char* tipo, Teste teste) {
    auto it = argumentos.find(nome);
    if (it == argumentos.end())
        return erro(std::string("argumento ausente: ") + nome);
    if (!teste(*it))
        return erro(std::string("argumento ") + nome + " precisa ser " + tipo);
    return it->template get<T>();
}
}  // namespace

Resultado<std::string> argumento_texto(const json& argumentos, const char* nome) {
    return ler<std::string>(argumentos, nome, "texto", [](const json& v) { return v.is_string(); });
}

Resultado<bool> argumento_booleano(const json& argumentos, const char* nome) {
    return ler<bool>(argumentos, nome, "booleano", [](const json& v) { return v.is_boolean(); });
}

Resultado<double> argumento_numero(const json& argumentos, const char* nome) {
    return ler<double>(argumentos, nome, "numero", [](const json& v) { return v.is_number(); });
}

Resultado<std::vector<std::string>> argumento_lista_de_textos(const json& argumentos, const char* nome) {
    return ler<std::vector<std::string>>(argumentos, nome, "lista de textos", [](const json& v) {
        return v.is_array() && std::all_of(v.begin(), v.end(), [](const json& item) { return item.is_string(); });
    });
}

Resultado<void> conferir_argumentos(const json& argumentos, const Forma& forma) {
    for (const auto& [nome, tipo] : forma) {
        switch (tipo) {
            case TipoDoArgumento::texto: TENTAR(argumento_texto(argumentos, nome)); break;
            case TipoDoArgumento::booleano: TENTAR(argumento_booleano(argumentos, nome)); break;
            case TipoDoArgumento::numero: TENTAR(argumento_numero(argumentos, nome)); break;
            case TipoDoArgumento::lista_de_textos: TENTAR(argumento_lista_de_textos(argumentos, nome)); break;
        }
    }
    return sucesso();
}

}  // namespace miru
