/*
 * Reads JSON without throwing and writes it compactly. Input passes a nesting check before the
 * parser sees it, so an accepted value can be copied and written recursively within a known depth.
 * Strings can also be appended straight to an output buffer, without building a JSON value when
 * their UTF-8 is valid.
 */
#include "canal/json.h"

#include "servicos/ambiente.h"

namespace miru::canal {

namespace {

// Nesting depth outside strings; stops counting as soon as the limit is passed.
bool profundidade_aceitavel(std::string_view texto) {
    std::size_t profundidade = 0;
    bool em_texto = false;
    bool escape = false;
    for (char c : texto) {
        if (em_texto) {
            // The character after a backslash is skipped, so an escaped quote doesn't end the
            // string and brackets after it stay uncounted.
            if (escape) escape = false;
            else if (c == '\\') escape = true;
            else if (c == '"') em_texto = false;
            continue;
        }
        switch (c) {
            case '"': em_texto = true; break;
            case '[':
            case '{':
                // Depth 1000 passes and 1001 is refused.
                if (++profundidade > kProfundidadeMaxima) return false;
                break;
            case ']':
            case '}':
                // Keeps a stray closing bracket from wrapping the unsigned count; rejecting such
                // text is left to the parser.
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
    // With exceptions off, a syntax error comes back as a discarded value.
    json valor = json::parse(texto.begin(), texto.end(), nullptr, /*allow_exceptions=*/false);
    if (valor.is_discarded()) return std::nullopt;
    return valor;
}

std::string escrever_json(const json& valor) {
    return valor.dump(-1, ' ', false, json::error_handler_t::replace);
}

void acrescentar_texto_json(std::string& saida, std::string_view texto) {
    if (!ambiente::utf8_valido(texto)) {
        saida += json(std::string(texto)).dump(-1, ' ', false, json::error_handler_t::replace);
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    saida += '"';
    std::size_t inicio = 0;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const auto c = static_cast<unsigned char>(texto[i]);
        // Ordinary bytes are only passed over; the run since inicio is copied in one piece when an
        // escape or the end is reached. For a"b that means a, then the escaped quote, then b.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        saida.append(texto, inicio, i - inicio);
        inicio = i + 1;
        switch (c) {
            case '"': saida += "\\\""; break;
            case '\\': saida += "\\\\"; break;
            case '\b': saida += "\\b"; break;
            case '\f': saida += "\\f"; break;
            case '\n': saida += "\\n"; break;
            case '\r': saida += "\\r"; break;
            case '\t': saida += "\\t"; break;
            default:
                saida += "\\u00";
                saida += kHex[c >> 4];
                saida += kHex[c & 0xF];
        }
    }
    saida.append(texto, inicio, texto.size() - inicio);
    saida += '"';
}

}  // namespace miru::canal
