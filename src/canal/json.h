#pragma once
// JSON as the channel reads and writes it. Written JSON is compact, with the members of every
// object in ascending byte order of their names at every level (nlohmann's objects are ordered
// maps of std::string, whose comparison is by unsigned byte).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace miru::canal {

using json = nlohmann::json;

// Deeper nesting than this is refused as input: writing and copying a value recurse once per
// level, and a message of many megabytes of brackets would otherwise overflow the stack.
inline constexpr std::size_t kProfundidadeMaxima = 1000;

// The value of a JSON text, or nullopt when it is not valid JSON (or nests too deeply).
std::optional<json> ler_json(std::string_view texto);

// Compact text; invalid UTF-8 inside strings (never produced by ler_json) is replaced, not thrown.
std::string escrever_json(const json& valor);

// Appends `texto` as a JSON string, escaped exactly as escrever_json escapes strings.
void acrescentar_texto_json(std::string& saida, std::string_view texto);

// The channel's own messages are written member by member, without building a value first: they
// are written for every page event. The members must be given in ascending byte order of their
// names, as every object the client writes has them.
class EscritorDeObjeto {
public:
    explicit EscritorDeObjeto(std::size_t reserva = 192) {
        texto_.reserve(reserva);
        texto_ += '{';
    }
    EscritorDeObjeto& texto(std::string_view nome, std::string_view valor) {
        chave(nome);
        acrescentar_texto_json(texto_, valor);
        return *this;
    }
    // A value that is JSON text already (null, true, a number, a written value).
    EscritorDeObjeto& json_cru(std::string_view nome, std::string_view valor) {
        chave(nome);
        texto_ += valor;
        return *this;
    }
    std::string fim() && {
        texto_ += '}';
        return std::move(texto_);
    }

private:
    void chave(std::string_view nome) {
        if (texto_.size() > 1) texto_ += ',';
        texto_ += '"';
        texto_ += nome;  // the names are the client's own: plain ASCII
        texto_ += "\":";
    }
    std::string texto_;
};

}  // namespace miru::canal
