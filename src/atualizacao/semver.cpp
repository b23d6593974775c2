/*
 * Parses semantic versions strictly and orders them by precedence. analisar_versao cuts off the
 * build part, then the pre-release, and reads what is left as exactly three numbers. The
 * comparison depends on the parser's rules, such as no leading zeros in numeric identifiers, so a
 * Versao filled in by hand must keep them. Build metadata is stored but not compared.
 */
#include "atualizacao/semver.h"

namespace miru::atualizacao {

namespace {

bool digitos(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t)
        if (c < '0' || c > '9') return false;
    return true;
}

bool identificador(std::string_view t) {
    if (t.empty()) return false;
    for (char c : t) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        if (!ok) return false;
    }
    return true;
}

// A numeric part: digits, no leading zero, fits 64 bits.
bool numero(std::string_view t, std::uint64_t& valor) {
    if (!digitos(t) || (t.size() > 1 && t.front() == '0')) return false;
    valor = 0;
    for (char c : t) {
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since the product could wrap around. With valor
        // 1844674407370955161, a last digit 5 gives exactly UINT64_MAX and passes; a 6 is refused.
        if (valor > (UINT64_MAX - d) / 10) return false;
        valor = valor * 10 + d;
    }
    return true;
}

// Empty pieces are kept, so "1..2" gives three; the callers' checks then refuse the empty one.
std::vector<std::string_view> partes(std::string_view t, char separador) {
    std::vector<std::string_view> saida;
    for (;;) {
        const auto p = t.find(separador);
        saida.push_back(t.substr(0, p));
        if (p == std::string_view::npos) return saida;
        t.remove_prefix(p + 1);
    }
}

}  // namespace

Resultado<Versao> analisar_versao(std::string_view texto) {
    const auto invalida = [&] { return erro("versao invalida: \"" + std::string(texto) + "\""); };
    Versao v;
    std::string_view resto = texto;
    // The '+' goes first because build identifiers may hold hyphens: "1.0.0+a-b" has no
    // pre-release.
    if (const auto mais = resto.find('+'); mais != std::string_view::npos) {
        const std::string_view build = resto.substr(mais + 1);
        for (auto id : partes(build, '.'))
            if (!identificador(id)) return invalida();
        v.build = std::string(build);
        resto = resto.substr(0, mais);
    }
    // Only the first hyphen separates; "1.0.0-rc-1" has the single identifier "rc-1".
    if (const auto menos = resto.find('-'); menos != std::string_view::npos) {
        for (auto id : partes(resto.substr(menos + 1), '.')) {
            if (!identificador(id)) return invalida();
            if (digitos(id) && id.size() > 1 && id.front() == '0') return invalida();
            v.pre.emplace_back(id);
        }
        resto = resto.substr(0, menos);
    }
    const auto nucleo = partes(resto, '.');
    if (nucleo.size() != 3 || !numero(nucleo[0], v.maior) || !numero(nucleo[1], v.menor) ||
        !numero(nucleo[2], v.correcao))
        return invalida();
    return v;
}

std::strong_ordering Versao::operator<=>(const Versao& o) const {
    if (auto c = maior <=> o.maior; c != 0) return c;
    if (auto c = menor <=> o.menor; c != 0) return c;
    if (auto c = correcao <=> o.correcao; c != 0) return c;
    // A version without pre-release comes after every pre-release of it.
    if (pre.empty() || o.pre.empty()) return pre.empty() <=> o.pre.empty();
    for (std::size_t i = 0; i < pre.size() && i < o.pre.size(); ++i) {
        const std::string& a = pre[i];
        const std::string& b = o.pre[i];
        const bool na = digitos(a), nb = digitos(b);
        // These numbers have no 64-bit limit in the parser, so they are compared as text and never
        // converted: 9 comes before 10 by length, 10 before 11 by characters.
        if (na && nb) {
            // Numbers compare by value: without leading zeros, the shorter is the smaller.
            if (auto c = a.size() <=> b.size(); c != 0) return c;
            if (auto c = a.compare(b) <=> 0; c != 0) return c;
        } else if (na != nb) {
            // A numeric identifier comes before an alphanumeric one: 1.0.0-1 is less than
            // 1.0.0-alpha.
            return na ? std::strong_ordering::less : std::strong_ordering::greater;
        } else if (auto c = a.compare(b) <=> 0; c != 0) {
            return c;
        }
    }
    // With the shared identifiers equal, the longer list is the greater: alpha comes before
    // alpha.1.
    return pre.size() <=> o.pre.size();
}

}  // namespace miru::atualizacao
