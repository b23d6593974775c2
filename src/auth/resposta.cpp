#include "auth/resposta.h"

#include <boost/beast/http.hpp>

#include "comum/asio.h"

namespace miru::auth {

namespace http = boost::beast::http;

namespace {

constexpr const char* kErroGrande = "resposta do servidor maior que 1 MiB";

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

}  // namespace

std::string decodificar_utf8_com_substituicao(std::string_view bytes) {
    std::string texto;
    texto.reserve(bytes.size());
    std::size_t inicio_valido = 0;  // valid runs are copied whole
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t invalidos = 0;
        if (const std::size_t n = sequencia_valida(bytes, i, invalidos)) {
            i += n;
        } else {
            texto.append(bytes.substr(inicio_valido, i - inicio_valido));
            texto.append(kSubstituto);
            i += invalidos;
            inicio_valido = i;
        }
    }
    texto.append(bytes.substr(inicio_valido));
    return texto;
}

struct LeitorDeResposta::Impl {
    http::response_parser<http::string_body> leitor;
    std::string pendente;  // what the parser has not taken yet (a head or a chunk line in pieces)
    bool recebeu = false;
};

LeitorDeResposta::LeitorDeResposta() : impl_(std::make_unique<Impl>()) {
    impl_->leitor.eager(true);
    impl_->leitor.body_limit(kTamanhoMaximoDaResposta);
}

LeitorDeResposta::~LeitorDeResposta() = default;

Resultado<bool> LeitorDeResposta::receber(std::string_view bytes) {
    auto& leitor = impl_->leitor;
    if (leitor.is_done()) return true;
    if (!bytes.empty()) impl_->recebeu = true;
    auto& pendente = impl_->pendente;
    pendente.append(bytes);
    while (!pendente.empty() && !leitor.is_done()) {
        boost::system::error_code ec;
        const std::size_t tomados = leitor.put(asio::buffer(pendente), ec);
        pendente.erase(0, tomados);
        if (ec == http::error::need_more) break;
        if (ec == http::error::body_limit) return erro(kErroGrande);
        if (ec) return erro("resposta HTTP invalida: " + ec.message());
        if (tomados == 0) break;
    }
    // The parser holds back only a line in pieces; more than the cap of them is no answer.
    if (pendente.size() > kTamanhoMaximoDaResposta) return erro(kErroGrande);
    return leitor.is_done();
}

Resultado<RespostaBackend> LeitorDeResposta::terminar() {
    auto& leitor = impl_->leitor;
    if (!leitor.is_done()) {
        if (!impl_->recebeu) return erro("resposta HTTP vazia");
        boost::system::error_code ec;
        if (leitor.is_header_done()) leitor.put_eof(ec);
        else ec = http::error::partial_message;
        if (ec) return erro("resposta HTTP incompleta: " + ec.message());
    }
    return resposta();
}

Resultado<RespostaBackend> LeitorDeResposta::resposta() {
    const auto& mensagem = impl_->leitor.get();
    RespostaBackend r;
    if (mensagem.result_int() > 65535) return erro("linha de status HTTP invalida");
    r.codigoHttp = static_cast<std::uint16_t>(mensagem.result_int());
    r.corpo = nlohmann::json::parse(decodificar_utf8_com_substituicao(mensagem.body()), nullptr,
                                    /*allow_exceptions=*/false);
    if (r.corpo.is_discarded()) r.corpo = nullptr;
    return r;
}

Resultado<RespostaBackend> cortar_resposta(std::string_view bytes) {
    LeitorDeResposta leitor;
    auto completa = leitor.receber(bytes);
    if (!completa) return erro(completa.erro());
    return leitor.terminar();
}

}  // namespace miru::auth
