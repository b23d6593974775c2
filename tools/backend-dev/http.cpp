/*
 * Picks out the parts of an HTTP request that handlers ask for and builds their answers. Lookups
 * scan the stored headers on demand and return copies, with nullopt standing for a value that is
 * absent or cannot be used, so a handler needs one test before it goes on. Header names and the
 * bearer scheme go through the same caseless comparison. Query strings are cut into pairs first
 * and percent-decoded afterwards.
 */
#include "backend-dev/http.h"

#include <algorithm>
#include <cctype>

namespace miru::simulador {

namespace {

bool iguais_sem_caixa(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, so each char is made
               // unsigned first.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view aparar(std::string_view texto) {
    while (!texto.empty() && (texto.front() == ' ' || texto.front() == '\t')) texto.remove_prefix(1);
    while (!texto.empty() && (texto.back() == ' ' || texto.back() == '\t')) texto.remove_suffix(1);
    return texto;
}

int valor_hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> Pedido::cabecalho(std::string_view nome) const {
    for (const auto& [n, v] : cabecalhos)
        if (iguais_sem_caixa(n, nome)) return v;
    return std::nullopt;
}

std::optional<std::string> Pedido::cookie(std::string_view nome) const {
    // Every Cookie header counts (HTTP/2 gateways split them); the first pair with the name wins.
    for (const auto& [n, v] : cabecalhos) {
        if (!iguais_sem_caixa(n, "cookie")) continue;
        std::string_view resto = v;
        while (!resto.empty()) {
            auto fim = resto.find(';');
            auto par = aparar(resto.substr(0, fim));
            // resto moves past this pair before the tests below; otherwise a pair without '='
            // would be read again forever.
            resto = fim == std::string_view::npos ? std::string_view{} : resto.substr(fim + 1);
            auto igual = par.find('=');
            if (igual == std::string_view::npos) continue;
            // Unlike header names, cookie names are compared with their case.
            if (aparar(par.substr(0, igual)) != nome) continue;
            auto valor = aparar(par.substr(igual + 1));
            // At least two characters, so that a lone quote is not taken as both ends; "abc" in
            // quotes gives abc.
            if (valor.size() >= 2 && valor.front() == '"' && valor.back() == '"')
                valor = valor.substr(1, valor.size() - 2);
            return std::string(valor);
        }
    }
    return std::nullopt;
}

std::optional<std::string> Pedido::portador() const {
    auto valor = cabecalho("authorization");
    if (!valor) return std::nullopt;
    std::string_view texto = aparar(*valor);
    // The space is part of the scheme: "Bearer abc" gives abc, while "Bearer" alone has 6
    // characters once trimmed and is refused.
    if (texto.size() < 7 || !iguais_sem_caixa(texto.substr(0, 7), "bearer ")) return std::nullopt;
    auto token = aparar(texto.substr(7));
    if (token.empty()) return std::nullopt;
    return std::string(token);
}

std::optional<json> Pedido::objeto() const {
    // With exceptions off, a syntax error comes back as a discarded value. Arrays and bare numbers
    // parse but are refused below as well.
    auto valor = json::parse(corpo, nullptr, false);
    if (valor.is_discarded() || !valor.is_object()) return std::nullopt;
    return valor;
}

std::optional<std::string> Pedido::parametro(std::string_view nome) const {
    auto it = parametros.find(std::string(nome));
    if (it == parametros.end()) return std::nullopt;
    return it->second;
}

Resposta Resposta::com_json(unsigned status, const json& corpo) {
    Resposta r;
    r.status = status;
    r.cabecalhos = {{"Content-Type", "application/json; charset=utf-8"}};
    // Invalid UTF-8 in a string is written as the replacement character; the default handler would
    // throw here.
    r.corpo = corpo.dump(-1, ' ', false, json::error_handler_t::replace);
    return r;
}

Resposta Resposta::vazia(unsigned status) {
    Resposta r;
    r.status = status;
    return r;
}

Resposta& Resposta::com_cabecalho(std::string nome, std::string valor) {
    cabecalhos.emplace_back(std::move(nome), std::move(valor));
    return *this;
}

std::optional<std::string> decodificar_url(std::string_view texto, bool em_consulta) {
    std::string saida;
    saida.reserve(texto.size());
    for (std::size_t i = 0; i < texto.size(); ++i) {
        char c = texto[i];
        if (c == '%') {
            // An escape needs two more characters: in "%4" i + 2 equals the size, so the text is
            // refused, while "%41" gives 4 * 16 + 1 = 65, 'A'.
            if (i + 2 >= texto.size()) return std::nullopt;
            int alto = valor_hex(texto[i + 1]), baixo = valor_hex(texto[i + 2]);
            if (alto < 0 || baixo < 0) return std::nullopt;
            saida.push_back(static_cast<char>(alto * 16 + baixo));
            i += 2;
        } else if (c == '+' && em_consulta) {
            saida.push_back(' ');
        } else {
            saida.push_back(c);
        }
    }
    return saida;
}

std::map<std::string, std::string> ler_consulta(std::string_view texto) {
    std::map<std::string, std::string> saida;
    while (!texto.empty()) {
        // Cutting before decoding keeps an escaped %26 inside its value instead of ending the pair
        // there.
        auto fim = texto.find('&');
        auto par = texto.substr(0, fim);
        texto = fim == std::string_view::npos ? std::string_view{} : texto.substr(fim + 1);
        if (par.empty()) continue;
        auto igual = par.find('=');
        auto nome = decodificar_url(par.substr(0, igual), true);
        auto valor = igual == std::string_view::npos ? std::optional<std::string>("")
                                                     : decodificar_url(par.substr(igual + 1), true);
        // emplace keeps the first value of a repeated name, and a malformed pair is dropped alone:
        // "a=1&a=2&b&c=%4" gives a as 1 and b as empty.
        if (nome && valor) saida.emplace(*nome, *valor);
    }
    return saida;
}

}  // namespace miru::simulador
