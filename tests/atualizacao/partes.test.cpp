// The updater's pure parts: versions, addresses, the manifest's fields, minisign parsing.
#include <gtest/gtest.h>

#include "atualizacao/lancamento.h"
#include "atualizacao/minisign.h"
#include "atualizacao/semver.h"
#include "atualizacao/tarefa.h"
#include "atualizacao/url.h"

namespace miru::atualizacao {
namespace {

// The platform these tests were built for, as release manifests name it.
#if defined(_WIN32)
constexpr const char* kAlvoDestaCompilacao = "windows-x86_64";
#else
// The target the program works out for itself is compared with this hand-written text, in the
// manifest test and in the test of the built-in configuration. A build for anything but Windows
// takes this branch.
constexpr const char* kAlvoDestaCompilacao = "linux-x86_64";
#endif

TEST(Versao, AnaliseEPrecedencia) {
    // Strict parsing: three numbers, no leading zeros, no prefix, no spaces around, no empty
    // identifier after "-" or between dots. The last entry is 2^64, one more than an unsigned
    // 64-bit number holds; 2^64-1 is accepted at the end of the ordered list below, so the limit
    // lies exactly between them.
    const char* invalidas[] = {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "v1.2.3", "1.2.3-",
                               "1.2.3-01", "1.2.3-a..b", "1.2.3+", "1.2.3+a..b", "1.2.3-a_b", " 1.2.3",
                               "1.2.3 ", "-1.2.3", "1.2.x", "18446744073709551616.0.0"};
    for (const char* v : invalidas) EXPECT_FALSE(analisar_versao(v).ok()) << v;

    // Each one below comes before the next.
    const char* ordem[] = {"0.0.9",         "0.1.0-alpha",  "0.1.0-alpha.1", "0.1.0-alpha.beta",
                           "0.1.0-beta",    "0.1.0-beta.2", "0.1.0-beta.11", "0.1.0-rc.1",
                           "0.1.0",         "0.1.1",        "0.2.0-0",       "0.2.0",
                           "0.9.0",         "0.10.0",       "1.0.0",         "18446744073709551615.0.0"};
    // Neighbours alone are compared, so 16 entries give 15 pairs and the bound i + 1 keeps the
    // last index in range. The list pins numeric comparison: beta.2 precedes beta.11 and 0.9.0
    // precedes 0.10.0, which a comparison as text would reverse.
    for (std::size_t i = 0; i + 1 < std::size(ordem); ++i) {
        auto a = analisar_versao(ordem[i]), b = analisar_versao(ordem[i + 1]);
        // An ASSERT, because the next lines dereference both results.
        ASSERT_TRUE(a.ok() && b.ok()) << ordem[i] << " " << ordem[i + 1];
        EXPECT_LT(*a, *b) << ordem[i] << " < " << ordem[i + 1];
        EXPECT_GT(*b, *a) << ordem[i + 1] << " > " << ordem[i];
    }
    // Build metadata after "+" takes no part in equality, so a rebuild of the same version does
    // not count as an update.
    EXPECT_EQ(*analisar_versao("1.0.0+build.1"), *analisar_versao("1.0.0+outra"));
    EXPECT_EQ(*analisar_versao("1.0.0-rc.1+x"), *analisar_versao("1.0.0-rc.1"));
    // A numeric identifier may be longer than 64 bits, unlike the three main numbers. It must
    // still rank as a number, below one with letters, instead of overflowing or being refused.
    EXPECT_LT(*analisar_versao("1.0.0-rc.999999999999999999999"), *analisar_versao("1.0.0-rc.a"));
}

TEST(Url, Analise) {
    struct Caso {
        const char* texto;
        // Empty when the address must be refused.
        std::optional<Url> esperado;
    };
    const Caso casos[] = {
        {"https://downloads.exemplo.com/latest.json", Url{true, "downloads.exemplo.com", 443, "/latest.json"}},
        {"HTTPS://Downloads.Exemplo.COM", Url{true, "downloads.exemplo.com", 443, "/"}},
        {"https://h:8443/a/b?x=1#frag", Url{true, "h", 8443, "/a/b?x=1"}},
        {"https://h?x", Url{true, "h", 443, "/?x"}},
        {"https://h:/p", Url{true, "h", 443, "/p"}},
        {"https://[::1]:9/p", Url{true, "::1", 9, "/p"}},
        {"http://127.0.0.1:8080/latest.json", Url{false, "127.0.0.1", 8080, "/latest.json"}},
        {"http://localhost/x", Url{false, "localhost", 80, "/x"}},
        {"http://[::1]/x", Url{false, "::1", 80, "/x"}},
        // a port by its value, the host's escapes and dot segments read as every address is
        {"https://h:08443/a", Url{true, "h", 8443, "/a"}},
        {"https://h:0443/a", Url{true, "h", 443, "/a"}},
        {"https://dl%2Eexemplo.com/a/../latest.json", Url{true, "dl.exemplo.com", 443, "/latest.json"}},
        {"http://[0:0::1]:0080/x", Url{false, "::1", 80, "/x"}},
        {"downloads.exemplo.com/latest.json", std::nullopt},
        {"/latest.json", std::nullopt},
        {"ftp://h/x", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"https:///x", std::nullopt},
        {"https://u:s@h/x", std::nullopt},
        {"https://h:99999/x", std::nullopt},
        {"https://h:+1/x", std::nullopt},
        {"https://h:0/x", std::nullopt},
        {"https://@h/x", std::nullopt},
        {"https://d\xC3\xA9.exemplo/x", std::nullopt},
        {"https://h x/y", std::nullopt},
        {"https://h/a b", std::nullopt},
        {"https://h\n/x", std::nullopt},
        {"https://[::1/x", std::nullopt},
        {"https://[zz]/x", std::nullopt},
        // plain http only on the loopback
        {"http://downloads.exemplo.com/latest.json", std::nullopt},
        {"http://10.0.0.1/latest.json", std::nullopt},
    };
    for (const auto& caso : casos) {
        auto r = analisar_url(caso.texto);
        if (caso.esperado) {
            // Stops the test here on a refusal, since the comparison below dereferences the
            // result.
            ASSERT_TRUE(r.ok()) << caso.texto << ": " << r.erro();
            EXPECT_EQ(*r, *caso.esperado) << caso.texto;
        } else {
            EXPECT_FALSE(r.ok()) << caso.texto;
        }
    }
    // The message quotes the address as it was given, so a log line shows which setting to
    // correct.
    EXPECT_EQ(analisar_url("http://downloads.exemplo.com/x").erro(),
              "a atualizacao exige https: \"http://downloads.exemplo.com/x\"");
    // The brackets that parsing took off an IPv6 host must come back in the Host header, and a
    // port other than the scheme's default is written out; the next case shows 443 left out for
    // https.
    EXPECT_EQ(analisar_url("https://[::1]:9/p")->cabecalho_host(), "[::1]:9");
    EXPECT_EQ(analisar_url("https://h:443/p")->cabecalho_host(), "h");
}

TEST(Url, Redirecionamento) {
    // The base has a port, a directory and a query of its own, so the table shows which of them a
    // reference inherits: "?v=2" replaces the query alone, "c.json" replaces the last path segment
    // too, and "//cdn.exemplo/p" keeps nothing but the scheme, not even port 8443.
    const Url base = *analisar_url("https://h:8443/a/b/latest.json?v=1");
    const std::pair<const char*, const char*> casos[] = {
        {"/outro", "https://h:8443/outro"},
        {"c.json", "https://h:8443/a/b/c.json"},
        {"?v=2", "https://h:8443/a/b/latest.json?v=2"},
        {"https://cdn.exemplo/p", "https://cdn.exemplo/p"},
        {"//cdn.exemplo/p", "https://cdn.exemplo/p"},
        {"../c.json", "https://h:8443/a/c.json"},
        // an address in the query is no absolute reference
        {"/p?volta=https://x/y", "https://h:8443/p?volta=https://x/y"},
        {"https://CDN.exemplo:0443/p", "https://cdn.exemplo/p"},
    };
    for (const auto& [ref, esperado] : casos) {
        auto r = resolver_url(base, ref);
        ASSERT_TRUE(r.ok()) << ref << ": " << r.erro();
        // Compared as text, which leaves out a default port: ":0443" on an https address
        // disappears.
        EXPECT_EQ(r->texto(), esperado) << ref;
    }
    // a redirect may not leave TLS for a remote host
    EXPECT_FALSE(resolver_url(base, "http://cdn.exemplo/p").ok());
}

TEST(Url, NuncaDeHttpsParaHttp) {
    struct Caso {
        const char* de;
        const char* para;
        // Whether the redirect from `de` to `para` is to be followed.
        bool segue;
    };
    const Caso casos[] = {
        {"https://dl.exemplo/latest.json", "https://cdn.exemplo/p", true},
        {"https://dl.exemplo/latest.json", "http://127.0.0.1:8080/p", false},
        {"https://dl.exemplo/latest.json", "http://localhost/p", false},
        {"https://dl.exemplo/latest.json", "http://[::1]/p", false},
        // A development endpoint on the loopback may go on in plain http, or up to https.
        {"http://127.0.0.1:8080/latest.json", "http://localhost:9/p", true},
        {"http://localhost/latest.json", "https://cdn.exemplo/p", true},
        // Plain http to a remote host is refused whatever the way (analisar_url's rule).
        {"http://localhost/latest.json", "http://cdn.exemplo/p", false},
    };
    for (const auto& c : casos) {
        // The second argument is the parse result itself, not a parsed address, so a target that
        // analisar_url refuses comes out as a failure here too, as in the last case. The origin is
        // dereferenced unchecked, so `de` has to be a valid address in new cases.
        const auto r = a_partir_de(*analisar_url(c.de), analisar_url(c.para));
        EXPECT_EQ(r.ok(), c.segue) << c.de << " -> " << c.para << (r ? "" : ": " + r.erro());
    }
    // Relative redirects keep the scheme of where they came from.
    const Url tls = *analisar_url("https://dl.exemplo/a/latest.json");
    EXPECT_TRUE(a_partir_de(tls, resolver_url(tls, "/b")).ok());
    // This target is valid taken alone, being plain http on the loopback. It is the comparison
    // with the https origin that refuses it, and the message names both ends.
    EXPECT_EQ(a_partir_de(tls, analisar_url("http://127.0.0.1/p")).erro(),
              "a atualizacao nao sai de https para http: https://dl.exemplo/a/latest.json -> http://127.0.0.1/p");
}

TEST(Lancamento, CamposEPacoteDoAlvo) {
    const auto ler = [](const char* texto) { return ler_lancamento(texto); };
    // The inputs go from text that is not an object to a missing, mistyped and incomplete version;
    // the last is an object cut off before its closing brace.
    for (const char* ruim : {"", "[]", "{}", R"({"version":1})", R"({"version":"1.0"})", "{\"version\":\"1.0.0\""})
        EXPECT_FALSE(ler(ruim).ok()) << ruim;

    // The linux-aarch64 entry lacks its url on purpose: reading the manifest still succeeds, and
    // the gap is reported only when that target is asked for. One broken platform thus does not
    // stop updates for the others.
    auto l = ler(R"({"version":"1.2.0","notes":"n","pub_date":"2024-01-01T00:00:00Z",
                     "platforms":{"linux-x86_64":{"url":"https://h/p","signature":"c2ln"},
                                  "windows-x86_64":{"url":"https://h/w.exe","signature":"x"},
                                  "linux-aarch64":{"signature":"x"}}})");
    ASSERT_TRUE(l.ok()) << l.erro();
    EXPECT_EQ(l->versao_publicada, "1.2.0");
    EXPECT_EQ(l->notas, "n");
    EXPECT_EQ(l->data, "2024-01-01T00:00:00Z");
    auto p = pacote_para(*l, "linux-x86_64");
    ASSERT_TRUE(p.ok()) << p.erro();
    EXPECT_EQ(p->url, "https://h/p");
    EXPECT_EQ(p->assinatura, "c2ln");
    EXPECT_EQ(pacote_para(*l, "windows-x86_64")->url, "https://h/w.exe");
    EXPECT_EQ(pacote_para(*l, "linux-aarch64").erro(), "the `url` field was not set on the updater response");
    EXPECT_EQ(pacote_para(*l, "darwin-x86_64").erro(), "o manifesto de atualizacao nao tem pacote para darwin-x86_64");

    // Without a "platforms" table, the url and signature at the top level serve the target asked
    // for.
    auto topo = ler(R"({"version":"1.2.0","url":"https://h/t","signature":"s"})");
    EXPECT_EQ(pacote_para(*topo, "linux-x86_64")->url, "https://h/t");
    EXPECT_EQ(pacote_para(*ler(R"({"version":"1.2.0","url":"https://h/t"})"), "linux-x86_64").erro(),
              "the `signature` field was not set on the updater response");
    // A url of the wrong type is reported just like an absent one.
    EXPECT_EQ(pacote_para(*ler(R"({"version":"1.2.0","signature":"s","url":7})"), "linux-x86_64").erro(),
              "the `url` field was not set on the updater response");
    EXPECT_EQ(alvo_da_compilacao(), kAlvoDestaCompilacao);
}

TEST(Minisign, TextosMalFormados) {
    // The key line of this repository's development key.
    const std::string chave = "RWT5xPmJUM4EG2u64EROPWlJryN8AlrmXufE+kVeITYLUdrUqEyrV3gt";
    ASSERT_TRUE(ler_linha_da_chave(chave).ok());
    // The 40 characters are a multiple of four, so they can still be decoded as base64; it is the
    // length of the result that has to be refused.
    EXPECT_FALSE(ler_linha_da_chave(chave.substr(0, 40)).ok());
    EXPECT_FALSE(ler_linha_da_chave("nao e base64!").ok());
    EXPECT_FALSE(ler_chave_publica("").ok());
    EXPECT_FALSE(ler_assinatura("").ok());
    EXPECT_FALSE(ler_assinatura("@@@").ok());
    // All four lines of a signature file are present, but the encoded ones are far too short to
    // hold a signature.
    EXPECT_FALSE(ler_texto_da_assinatura("untrusted comment: x\nAAAA\ntrusted comment: y\nAAAA\n").ok());
    EXPECT_FALSE(ler_texto_da_assinatura("").ok());
}

// The key built into the program must be readable, or no update could ever be checked.
TEST(Minisign, ChaveDoAplicativo) {
    const Configuracao c = Configuracao::do_aplicativo();
    EXPECT_TRUE(ler_chave_publica(c.chave_publica).ok()) << c.chave_publica;
    // Written out by hand, so it has to be changed together with the program's version.
    EXPECT_EQ(c.versao_atual, "0.1.0");
    EXPECT_EQ(c.alvo, kAlvoDestaCompilacao);
}

}  // namespace
}  // namespace miru::atualizacao
