#pragma once
// Requests and answers as the handlers see them, free of the HTTP library so that handlers
// compile fast and can be called directly.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace miru::simulador {

using json = nlohmann::json;

struct Pedido {
    std::string metodo;   // "GET", "POST"...
    std::string caminho;  // the target's path, still percent-encoded
    std::map<std::string, std::string> consulta;  // decoded query parameters
    std::vector<std::pair<std::string, std::string>> cabecalhos;
    std::string corpo;
    // Filled by the route table: the segments that matched "{name}" (and "*" for the rest).
    std::map<std::string, std::string> parametros;

    std::optional<std::string> cabecalho(std::string_view nome) const;  // name case-insensitive
    std::optional<std::string> cookie(std::string_view nome) const;
    // The bearer token of the Authorization header, when there is one.
    std::optional<std::string> portador() const;
    // The body as a JSON object; nullopt when it is not one.
    std::optional<json> objeto() const;
    std::optional<std::string> parametro(std::string_view nome) const;
};

struct Resposta;

// An answer that may be replaced while it waits: the server calls `tentar` again now and then
// until it gives an answer or `ate` passes (then the original answer goes out).
struct Reconsulta {
    std::chrono::steady_clock::time_point ate;
    std::function<std::optional<Resposta>()> tentar;
};

struct Resposta {
    unsigned status = 200;
    std::vector<std::pair<std::string, std::string>> cabecalhos;
    std::string corpo;
    std::optional<Reconsulta> reconsulta;

    static Resposta com_json(unsigned status, const json& corpo);
    static Resposta vazia(unsigned status = 204);
    Resposta& com_cabecalho(std::string nome, std::string valor);
};

// Percent-decoding of a path segment or query part ('+' as a space only in queries); nullopt for
// a malformed escape.
std::optional<std::string> decodificar_url(std::string_view texto, bool em_consulta);
std::map<std::string, std::string> ler_consulta(std::string_view texto);

}  // namespace miru::simulador
