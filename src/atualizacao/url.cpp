/*
 * Turns text into addresses the updater may fetch and refuses the rest with an error that quotes
 * the text. First addresses and redirects both end in da_atualizacao, so a redirect gets no looser
 * rules. a_partir_de comes last, because its rule compares two addresses that are already
 * accepted.
 */
#include "atualizacao/url.h"

#include <array>

#include "comum/endereco.h"
#include "comum/endereco_ip.h"

namespace miru::atualizacao {

namespace {

// The dot in the suffix matters: "app.localhost" passes, "meulocalhost" does not. The comparison
// is case-sensitive, so the host must arrive in lower case.
bool loopback(const std::string& servidor) {
    if (servidor == "localhost" || servidor.ends_with(".localhost")) return true;
    if (auto v4 = ipv4_literal(servidor)) return (*v4)[0] == 127;
    if (auto v6 = ipv6_literal(servidor)) {
        static constexpr std::array<unsigned char, 16> kUm = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        return *v6 == kUm;
    }
    return false;
}

// The updater's rules over an address already read: http or https, a host, no credentials,
// plain http only on the loopback.
Resultado<Url> da_atualizacao(Resultado<Endereco> lido, std::string_view texto) {
    const auto invalida = [&] { return erro("endereco invalido: \"" + std::string(texto) + "\""); };
    if (!lido) return invalida();
    if (lido->esquema() != "https" && lido->esquema() != "http")
        return erro("esquema nao suportado para atualizacao: \"" + std::string(texto) + "\"");
    if (lido->host().empty() || lido->tem_usuario()) return invalida();
    Url url{lido->esquema() == "https", lido->host(), *lido->porta(), lido->alvo()};
    if (!url.comTls && !loopback(url.servidor))
        return erro("a atualizacao exige https: \"" + std::string(texto) + "\"");
    return url;
}

}  // namespace

std::string Url::cabecalho_host() const {
    // A colon here can only belong to an IPv6 literal, since the port is kept apart. "::1" over
    // http on port 8080 gives "[::1]:8080".
    std::string h = servidor.find(':') != std::string::npos ? "[" + servidor + "]" : servidor;
    if (porta != (comTls ? 443 : 80)) h += ":" + std::to_string(porta);
    return h;
}

std::string Url::texto() const { return std::string(comTls ? "https://" : "http://") + cabecalho_host() + alvo; }

Resultado<Url> analisar_url(std::string_view texto) {
    return da_atualizacao(Endereco::analisar(texto), texto);
}

Resultado<Url> resolver_url(const Url& base, std::string_view referencia) {
    auto de = Endereco::analisar(base.texto());
    if (!de) return erro("redirecionamento invalido: \"" + std::string(referencia) + "\"");
    auto para = de->resolver(referencia);
    if (!para) return erro("redirecionamento invalido: \"" + std::string(referencia) + "\"");
    // Taken before the move below empties `para`, and named so that the view passed on stays
    // valid.
    const std::string texto = para->texto();
    return da_atualizacao(std::move(para), texto);
}

Resultado<Url> a_partir_de(const Url& de, Resultado<Url> para) {
    // A failed `para` keeps its own error, so callers can pass a parse result straight in.
    if (!para) return para;
    if (de.comTls && !para->comTls)
        return erro("a atualizacao nao sai de https para http: " + de.texto() + " -> " + para->texto());
    return para;
}

}  // namespace miru::atualizacao
