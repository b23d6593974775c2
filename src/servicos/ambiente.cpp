#include "servicos/ambiente.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include <uriparser/Uri.h>

#include "comum/utf8.h"
#include "plataforma/variaveis.h"

namespace miru::ambiente {

namespace {

using utf8::decodificar;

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

namespace {

struct Cofre {
    std::mutex trava;
    bool fechado = false;
    std::map<std::string, std::string, std::less<>> valores;
};

Cofre& cofre() {
    static Cofre c;
    return c;
}

bool secreta(const char* nome) {
    for (const char* s : kVariaveisSecretas)
        if (std::strcmp(s, nome) == 0) return true;
    return false;
}

}  // namespace

void guardar_segredos() {
    auto& c = cofre();
    std::lock_guard trava(c.trava);
    for (const char* nome : kVariaveisSecretas) {
        if (auto valor = plataforma::ler_variavel(nome)) c.valores[nome] = std::move(*valor);
        plataforma::definir_variavel(nome, std::nullopt);
    }
    c.fechado = true;
}

void devolver_segredos() {
    auto& c = cofre();
    std::lock_guard trava(c.trava);
    for (const auto& [nome, valor] : c.valores) plataforma::definir_variavel(nome, valor);
    c.valores.clear();
    c.fechado = false;
}

std::optional<std::string> ler_cru(const char* nome) {
    std::optional<std::string> valor;
    if (secreta(nome)) {
        auto& c = cofre();
        std::lock_guard trava(c.trava);
        if (c.fechado) {
            if (auto it = c.valores.find(nome); it != c.valores.end()) valor = it->second;
            if (!valor || !utf8_valido(*valor)) return std::nullopt;
            return valor;
        }
    }
    valor = plataforma::ler_variavel(nome);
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

namespace {

// Bytes that a browser percent-encodes outside the host and that a strict URL parser refuses
// raw. A backslash or a control character is left as it is (a browser reads those differently),
// so the parser refuses the whole address.
std::string codificar_para_analise(std::string_view texto) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string saida;
    for (const char c : texto) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' || c == '}' ||
            c == '|' || c == '^') {
            saida += '%';
            saida += kHex[u >> 4];
            saida += kHex[u & 0xF];
        } else {
            saida += c;
        }
    }
    return saida;
}

std::string_view parte(const UriTextRangeA& r) {
    if (r.first == nullptr || r.afterLast == nullptr) return {};
    return {r.first, static_cast<std::size_t>(r.afterLast - r.first)};
}

}  // namespace

Resultado<std::string> url_do_whatsapp(const std::optional<std::string>& valor) {
    // Taken as written: a value with a space before its scheme names no address of ours.
    if (!valor || !(valor->starts_with("https://") || valor->starts_with("http://")))
        return std::string(kWhatsappPadrao);
    const std::string texto = codificar_para_analise(*valor);
    UriUriA uri;
    const char* onde = nullptr;
    if (uriParseSingleUriA(&uri, texto.c_str(), &onde) != URI_SUCCESS) return erro("endereco invalido: " + *valor);
    const std::string esquema(parte(uri.scheme));
    const std::string host(parte(uri.hostText));
    const bool ip = uri.hostData.ip4 != nullptr || uri.hostData.ip6 != nullptr || uri.hostData.ipFuture.first != nullptr;
    uriFreeUriMembersA(&uri);
    if (esquema != "https" && esquema != "http") return std::string(kWhatsappPadrao);
    // A host must be there; an escaped one could read differently in the browser.
    if (host.empty() || host.find('%') != std::string::npos) return erro("endereco invalido: " + *valor);
    if (esquema == "https") return texto;
    if (!ip && (host == "localhost" || host.ends_with(".localhost"))) return texto;
    return std::string(kWhatsappPadrao);
}

Resultado<std::string> endereco_whatsapp() { return url_do_whatsapp(ler_cru("MIRU_CLIENTE_URL")); }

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
