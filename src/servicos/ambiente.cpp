#include "servicos/ambiente.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plataforma/variaveis.h"

namespace miru::ambiente {

namespace {

// Decodes one UTF-8 sequence at `i`; returns its length, or 0 when it is not valid UTF-8.
std::size_t decodificar(std::string_view t, std::size_t i, char32_t& cp) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
    const unsigned char c = b(i);
    std::size_t n;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > t.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not Unicode.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool espaco(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

}  // namespace

bool utf8_valido(std::string_view texto) {
    for (std::size_t i = 0; i < texto.size();) {
        char32_t cp;
        const std::size_t n = decodificar(texto, i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string aparar_unicode(std::string_view texto) {
    std::size_t inicio = std::string_view::npos, fim = 0;
    for (std::size_t i = 0; i < texto.size();) {
        char32_t cp = 0;
        std::size_t n = decodificar(texto, i, cp);
        if (n == 0) n = 1;
        if (!espaco(cp)) {
            if (inicio == std::string_view::npos) inicio = i;
            fim = i + n;
        }
        i += n;
    }
    if (inicio == std::string_view::npos) return {};
    return std::string(texto.substr(inicio, fim - inicio));
}

bool tem_espaco_unicode(std::string_view texto) {
    for (std::size_t i = 0; i < texto.size();) {
        char32_t cp = 0;
        std::size_t n = decodificar(texto, i, cp);
        if (n == 0) n = 1;
        if (espaco(cp)) return true;
        i += n;
    }
    return false;
}

std::optional<std::string> ler_cru(const char* nome) {
    auto valor = plataforma::ler_variavel(nome);
    if (!valor || !utf8_valido(*valor)) return std::nullopt;
    return valor;
}

std::optional<std::string> ler(const char* nome) {
    auto cru = ler_cru(nome);
    if (!cru) return std::nullopt;
    std::string aparado = aparar_unicode(*cru);
    if (aparado.empty()) return std::nullopt;
    return aparado;
}

std::optional<std::string> token() { return ler("MIRU_CLIENTE_TOKEN"); }

std::string endereco_api() { return ler("MIRU_CLIENTE_API_URL").value_or(kApiPadrao); }

std::string endereco_canal() { return ler("MIRU_CLIENTE_CANAL_URL").value_or(kCanalPadrao); }

std::string endereco_download() {
    std::string base = ler("MIRU_CLIENTE_DOWNLOAD_URL").value_or(kDownloadPadrao);
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string endereco_manifesto() { return endereco_download() + "/latest.json"; }

bool url_do_whatsapp_aceita(std::string_view valor) {
    if (valor.starts_with("https://")) return true;
    if (!valor.starts_with("http://")) return false;
    std::string_view host = valor.substr(7);
    host = host.substr(0, host.find_first_of("/?#"));
    host = host.substr(0, host.find(':'));
    return host == "localhost" || host.ends_with(".localhost");
}

std::string endereco_whatsapp() {
    auto valor = ler_cru("MIRU_CLIENTE_URL");
    if (valor && url_do_whatsapp_aceita(*valor)) return *valor;
    return kWhatsappPadrao;
}

std::string nome_do_computador() {
    return ler("COMPUTERNAME").value_or(kNomeDoComputadorPadrao);
}

std::optional<Proxy> proxy() {
    auto servidor = ler("MIRU_CLIENTE_PROXY");
    if (!servidor || tem_espaco_unicode(*servidor)) return std::nullopt;
    Proxy p{*servidor, std::nullopt};
    auto usuario = ler_cru("MIRU_CLIENTE_PROXY_USUARIO");
    auto senha = ler_cru("MIRU_CLIENTE_PROXY_SENHA");
    if (usuario && !usuario->empty() && senha) p.credenciais = Proxy::Credenciais{*usuario, *senha};
    return p;
}

}  // namespace miru::ambiente
