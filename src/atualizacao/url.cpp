#include "atualizacao/url.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "auth/endereco.h"
#include "comum/endereco_ip.h"

namespace miru::atualizacao {

namespace {

char minuscula(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool caractere_proibido(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F || c == '\\' || c == '<' || c == '>' || c == '"' || c == '`' ||
           c == '{' || c == '}' || c == '|' || c == '^';
}

bool loopback(const std::string& servidor) {
    if (servidor == "localhost" || servidor.ends_with(".localhost")) return true;
    if (auto v4 = ipv4_literal(servidor)) return (*v4)[0] == 127;
    if (auto v6 = ipv6_literal(servidor)) {
        static constexpr std::array<unsigned char, 16> kUm = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        return *v6 == kUm;
    }
    return false;
}

bool servidor_valido(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_')) return false;
    return true;
}

}  // namespace

std::string Url::cabecalho_host() const {
    std::string h = servidor.find(':') != std::string::npos ? "[" + servidor + "]" : servidor;
    if (porta != (comTls ? 443 : 80)) h += ":" + std::to_string(porta);
    return h;
}

std::string Url::texto() const { return std::string(comTls ? "https://" : "http://") + cabecalho_host() + alvo; }

Resultado<Url> analisar_url(std::string_view texto) {
    const auto invalida = [&] { return erro("endereco invalido: \"" + std::string(texto) + "\""); };
    if (std::any_of(texto.begin(), texto.end(), caractere_proibido)) return invalida();
    const auto separador = texto.find("://");
    if (separador == std::string_view::npos || separador == 0) return invalida();
    std::string esquema(texto.substr(0, separador));
    std::transform(esquema.begin(), esquema.end(), esquema.begin(), minuscula);
    Url url;
    if (esquema == "https") url.comTls = true;
    else if (esquema == "http") url.comTls = false;
    else return erro("esquema nao suportado para atualizacao: \"" + std::string(texto) + "\"");

    std::string_view resto = texto.substr(separador + 3);
    resto = resto.substr(0, resto.find('#'));
    const auto fim_autoridade = resto.find_first_of("/?");
    std::string_view autoridade = resto.substr(0, fim_autoridade);
    if (fim_autoridade != std::string_view::npos) {
        url.alvo = std::string(resto.substr(fim_autoridade));
        if (url.alvo.front() == '?') url.alvo.insert(0, "/");
    }
    if (autoridade.find('@') != std::string_view::npos) return invalida();  // no credentials in URLs

    std::string_view host = autoridade, porta;
    if (autoridade.starts_with('[')) {
        const auto fecha = autoridade.find(']');
        if (fecha == std::string_view::npos) return invalida();
        host = autoridade.substr(1, fecha - 1);
        const std::string_view depois = autoridade.substr(fecha + 1);
        if (!depois.empty()) {
            if (!depois.starts_with(':')) return invalida();
            porta = depois.substr(1);
        }
        if (!ipv6_literal(std::string(host))) return invalida();
    } else if (const auto dois_pontos = autoridade.rfind(':'); dois_pontos != std::string_view::npos) {
        host = autoridade.substr(0, dois_pontos);
        porta = autoridade.substr(dois_pontos + 1);
    }
    url.servidor = std::string(host);
    std::transform(url.servidor.begin(), url.servidor.end(), url.servidor.begin(), minuscula);
    if (!autoridade.starts_with('[') && !servidor_valido(url.servidor)) return invalida();
    url.porta = url.comTls ? 443 : 80;
    if (!porta.empty() && !auth::ler_u16(porta, url.porta)) return invalida();
    if (porta.starts_with('+')) return invalida();
    if (!url.comTls && !loopback(url.servidor))
        return erro("a atualizacao exige https: \"" + std::string(texto) + "\"");
    return url;
}

Resultado<Url> resolver_url(const Url& base, std::string_view referencia) {
    if (referencia.find("://") != std::string_view::npos) return analisar_url(referencia);
    if (referencia.starts_with("//"))
        return analisar_url(std::string(base.comTls ? "https:" : "http:") + std::string(referencia));
    Url url = base;
    referencia = referencia.substr(0, referencia.find('#'));
    if (referencia.empty()) return url;
    if (std::any_of(referencia.begin(), referencia.end(), caractere_proibido))
        return erro("redirecionamento invalido: \"" + std::string(referencia) + "\"");
    if (referencia.starts_with('/')) {
        url.alvo = std::string(referencia);
    } else if (referencia.starts_with('?')) {
        url.alvo = base.alvo.substr(0, base.alvo.find('?')) + std::string(referencia);
    } else {
        const std::string caminho = base.alvo.substr(0, base.alvo.find('?'));
        url.alvo = caminho.substr(0, caminho.rfind('/') + 1) + std::string(referencia);
    }
    return url;
}

Resultado<Url> a_partir_de(const Url& de, Resultado<Url> para) {
    if (!para) return para;
    if (de.comTls && !para->comTls)
        return erro("a atualizacao nao sai de https para http: " + de.texto() + " -> " + para->texto());
    return para;
}

}  // namespace miru::atualizacao
