#include "servicos/comandos.h"

namespace miru {

bool chamador_permitido(const plataforma::Invocacao& invocacao) {
    return (invocacao.rotulo == "casca" || invocacao.rotulo == "login") &&
           invocacao.origem == plataforma::Plataforma::kOrigemDoApp;
}

void ComandosDoHost::registrar(const std::string& nome, Tratador tratador) {
    tratadores_[nome] = std::move(tratador);
}

Resultado<json> ComandosDoHost::invocar(const plataforma::Invocacao& invocacao) const {
    if (!chamador_permitido(invocacao))
        return erro("comando " + invocacao.comando + " nao permitido para esta janela");
    auto it = tratadores_.find(invocacao.comando);
    if (it == tratadores_.end()) return erro("comando " + invocacao.comando + " nao encontrado");
    const json vazio = json::object();
    const json& argumentos = invocacao.argumentos.is_object() ? invocacao.argumentos : vazio;
    return it->second(argumentos);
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

}  // namespace miru
