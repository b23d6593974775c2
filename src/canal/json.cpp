#include "canal/json.h"

namespace miru::canal {

namespace {

// Nesting depth outside strings; stops counting as soon as the limit is passed.
bool profundidade_aceitavel(std::string_view texto) {
    std::size_t profundidade = 0;
    bool em_texto = false;
    bool escape = false;
    for (char c : texto) {
        if (em_texto) {
            if (escape) escape = false;
            else if (c == '\\') escape = true;
            else if (c == '"') em_texto = false;
            continue;
        }
        switch (c) {
            case '"': em_texto = true; break;
            case '[':
            case '{':
                if (++profundidade > kProfundidadeMaxima) return false;
                break;
            case ']':
            case '}':
                if (profundidade > 0) --profundidade;
                break;
            default: break;
        }
    }
    return true;
}

}  // namespace

std::optional<json> ler_json(std::string_view texto) {
    if (!profundidade_aceitavel(texto)) return std::nullopt;
    json valor = json::parse(texto.begin(), texto.end(), nullptr, /*allow_exceptions=*/false);
    if (valor.is_discarded()) return std::nullopt;
    return valor;
}

std::string escrever_json(const json& valor) {
    return valor.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace miru::canal
