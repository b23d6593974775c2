/*
 * Turns the raw bytes of an HTTP answer into a status number and a JSON value. The bytes are first
 * decoded into valid UTF-8, and the head, status line and body are all views cut from that one
 * copy. The word splitter relies on this, since it decodes code points without checking them. A
 * missing blank line, an empty head or an unreadable status gives an error, while a body that
 * fails to parse does not.
 */
#include "auth/resposta.h"

#include "auth/endereco.h"

namespace miru::auth {

namespace {

constexpr std::string_view kSubstituto = "\xEF\xBF\xBD";

// Length of the valid sequence at `i`, or 0 with `invalidos` set to how many bytes make up the
// maximal subpart to replace.
std::size_t sequencia_valida(std::string_view t, std::size_t i, std::size_t& invalidos) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t n;
    // Only the second byte has narrowed bounds: after E0 and F0 they exclude overlong forms, after
    // ED surrogates, after F4 anything above U+10FFFF.
    unsigned char min2 = 0x80, max2 = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0) n = 3, min2 = 0xA0;
    else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) n = 3;
    else if (c == 0xED) n = 3, max2 = 0x9F;
    else if (c == 0xF0) n = 4, min2 = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    else if (c == 0xF4) n = 4, max2 = 0x8F;
    else {
        invalidos = 1;
        return 0;
    }
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char minimo = k == 1 ? min2 : 0x80, maximo = k == 1 ? max2 : 0xBF;
        if (i + k >= t.size() || b(i + k) < minimo || b(i + k) > maximo) {
            // The offending byte is not counted, so it is examined again as a possible lead: E2 82
            // 41 gives k = 2, one substitute, then "A".
            invalidos = k;
            return 0;
        }
    }
    return n;
}

// The code point of the valid sequence at `i` and its length.
char32_t ponto_de_codigo(std::string_view t, std::size_t i, std::size_t& n) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) {
        n = 1;
        return c;
    }
    // No bounds or validity checks here, so the input must already be valid. For C3 A9, 0x03
    // shifted by 6 and joined with 0x29 gives U+00E9.
    char32_t cp;
    if (c < 0xE0) n = 2, cp = c & 0x1F;
    else if (c < 0xF0) n = 3, cp = c & 0x0F;
    else n = 4, cp = c & 0x07;
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (b(i + k) & 0x3F);
    return cp;
}

bool espaco_unicode(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The second word of a line cut at runs of white space (valid UTF-8 in, as decoded above).
std::optional<std::string_view> segunda_palavra(std::string_view linha) {
    int palavra = 0;
    std::size_t inicio = 0;
    bool dentro = false;
    // Runs one step past the last byte so that a word touching the end is closed too: "HTTP/1.1
    // 200" returns at i = 12 with inicio = 9.
    for (std::size_t i = 0; i <= linha.size();) {
        std::size_t n = 1;
        const bool fim = i == linha.size();
        const bool espaco = !fim && espaco_unicode(ponto_de_codigo(linha, i, n));
        if (fim || espaco) {
            if (dentro) {
                if (++palavra == 2) return linha.substr(inicio, i - inicio);
                dentro = false;
            }
            if (fim) break;
        } else if (!dentro) {
            dentro = true;
            inicio = i;
        }
        i += n;
    }
    return std::nullopt;
}

}  // namespace

std::string decodificar_utf8_com_substituicao(std::string_view bytes) {
    std::string texto;
    texto.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t invalidos = 0;
        if (const std::size_t n = sequencia_valida(bytes, i, invalidos)) {
            texto.append(bytes.substr(i, n));
            i += n;
        } else {
            texto.append(kSubstituto);
            // At least 1 whenever the sequence is invalid, so the loop advances.
            i += invalidos;
        }
    }
    return texto;
}

Resultado<RespostaBackend> cortar_resposta(std::string_view bytes) {
    const std::string texto = decodificar_utf8_com_substituicao(bytes);
    const std::string_view t = texto;

    // The bare LF form is tried only when no CRLF blank line exists anywhere in the text.
    std::size_t separador = t.find("\r\n\r\n"), tamanho_separador = 4;
    if (separador == std::string_view::npos) {
        separador = t.find("\n\n");
        tamanho_separador = 2;
    }
    if (separador == std::string_view::npos) return erro("resposta HTTP sem corpo");
    const std::string_view cabeca = t.substr(0, separador);
    const std::string_view corpo = t.substr(separador + tamanho_separador);

    if (cabeca.empty()) return erro("resposta HTTP vazia");
    std::string_view linha = cabeca.substr(0, cabeca.find('\n'));
    if (linha.size() < cabeca.size() && linha.ends_with('\r')) linha.remove_suffix(1);

    RespostaBackend resposta;
    const auto codigo = segunda_palavra(linha);
    if (!codigo || !ler_u16(*codigo, resposta.codigoHttp))
        return erro("linha de status HTTP invalida");

    resposta.corpo = nlohmann::json::parse(corpo, nullptr, /*allow_exceptions=*/false);
    // An empty or malformed body thus looks the same to the caller as a literal JSON null.
    if (resposta.corpo.is_discarded()) resposta.corpo = nullptr;
    return resposta;
}

}  // namespace miru::auth
