// The one reading of addresses every subsystem builds on: what it takes, how it writes it back,
// and which part it blames when it refuses.
#include "comum/endereco.h"

#include <gtest/gtest.h>

namespace miru {
namespace {

struct Lido {
    const char* esquema;
    const char* host;
    std::optional<std::uint16_t> porta;  // the written one, else the scheme's
    const char* alvo;
    const char* autoridade;
    const char* texto;
};

TEST(Endereco, LeituraNormalizada) {
    const std::pair<const char*, Lido> casos[] = {
        {"https://web.whatsapp.com/", {"https", "web.whatsapp.com", 443, "/", "web.whatsapp.com", "https://web.whatsapp.com/"}},
        // scheme and host case
        {"HTTPS://Web.WhatsApp.COM", {"https", "web.whatsapp.com", 443, "/", "web.whatsapp.com", "https://web.whatsapp.com"}},
        // ports: leading zeros are the same number, the scheme's own is not written back, an
        // empty one is the scheme's
        {"ws://h:0080/x", {"ws", "h", 80, "/x", "h", "ws://h/x"}},
        {"ws://h:08080/x", {"ws", "h", 8080, "/x", "h:8080", "ws://h:8080/x"}},
        {"wss://h:00443", {"wss", "h", 443, "/", "h", "wss://h"}},
        {"https://h:65535/", {"https", "h", 65535, "/", "h:65535", "https://h:65535/"}},
        {"https://h:/p", {"https", "h", 443, "/p", "h", "https://h/p"}},
        {"wss://h:80/", {"wss", "h", 80, "/", "h:80", "wss://h:80/"}},
        // user information is read (and never written back); the host is what follows it
        {"https://ana:segredo@h:444/p?q#f", {"https", "h", 444, "/p?q", "h:444", "https://h:444/p?q"}},
        {"https://web.whatsapp.com@atacante.exemplo/", {"https", "atacante.exemplo", 443, "/", "atacante.exemplo", "https://atacante.exemplo/"}},
        // IPv6 literals in their short form, brackets only in the authority
        {"http://[::1]:8080/", {"http", "::1", 8080, "/", "[::1]:8080", "http://[::1]:8080/"}},
        {"https://[0:0:0:0:0:0:0:1]", {"https", "::1", 443, "/", "[::1]", "https://[::1]"}},
        {"https://[2001:DB8:0:0:1:0:0:1]/", {"https", "2001:db8::1:0:0:1", 443, "/", "[2001:db8::1:0:0:1]", "https://[2001:db8::1:0:0:1]/"}},
        {"https://[2001:db8::]/", {"https", "2001:db8::", 443, "/", "[2001:db8::]", "https://[2001:db8::]/"}},
        {"https://[::ffff:1.2.3.4]/", {"https", "::ffff:102:304", 443, "/", "[::ffff:102:304]", "https://[::ffff:102:304]/"}},
        {"https://[1:0:1:0:1:0:1:0]/", {"https", "1:0:1:0:1:0:1:0", 443, "/", "[1:0:1:0:1:0:1:0]", "https://[1:0:1:0:1:0:1:0]/"}},
        {"http://127.0.0.1:9/", {"http", "127.0.0.1", 9, "/", "127.0.0.1:9", "http://127.0.0.1:9/"}},
        // percent-encoding: escaped unreserved characters are the characters, other escapes in
        // upper case; dot segments go
        {"https://web%2Ewhatsapp.com/%7euser/%c3%a9", {"https", "web.whatsapp.com", 443, "/~user/%C3%A9", "web.whatsapp.com", "https://web.whatsapp.com/~user/%C3%A9"}},
        {"https://h/a/./b/../c?x=%2f", {"https", "h", 443, "/a/c?x=%2F", "h", "https://h/a/c?x=%2F"}},
        // query without a path; an empty query stays
        {"ws://h?q=1", {"ws", "h", 80, "/?q=1", "h", "ws://h?q=1"}},
        {"https://h?", {"https", "h", 443, "/?", "h", "https://h?"}},
        // odd schemes: no default port, or no authority at all
        {"miru://app/index.html", {"miru", "app", std::nullopt, "/index.html", "app", "miru://app/index.html"}},
        {"socks5://p:1080", {"socks5", "p", 1080, "/", "p:1080", "socks5://p:1080"}},
        {"about:blank", {"about", "", std::nullopt, "blank", "", "about:blank"}},
        {"mailto:a@b.c", {"mailto", "", std::nullopt, "a@b.c", "", "mailto:a@b.c"}},
        {"file:///etc/passwd", {"file", "", std::nullopt, "/etc/passwd", "", "file:///etc/passwd"}},
        {"blob:https://h/x", {"blob", "", std::nullopt, "https://h/x", "", "blob:https://h/x"}},
    };
    for (const auto& [texto, esperado] : casos) {
        auto e = Endereco::analisar(texto);
        ASSERT_TRUE(e.ok()) << texto << ": " << e.erro();
        EXPECT_EQ(e->esquema(), esperado.esquema) << texto;
        EXPECT_EQ(e->host(), esperado.host) << texto;
        EXPECT_EQ(e->porta(), esperado.porta) << texto;
        EXPECT_EQ(e->alvo(), esperado.alvo) << texto;
        EXPECT_EQ(e->autoridade(), esperado.autoridade) << texto;
        EXPECT_EQ(e->texto(), esperado.texto) << texto;
        // What it writes back reads the same.
        auto de_novo = Endereco::analisar(e->texto());
        ASSERT_TRUE(de_novo.ok()) << e->texto();
        EXPECT_EQ(de_novo->texto(), e->texto());
    }
}

TEST(Endereco, PartesQueOsLeitoresOlham) {
    EXPECT_TRUE(Endereco::analisar("wss://eu:senha@h/")->tem_usuario());
    EXPECT_TRUE(Endereco::analisar("wss://@h/")->tem_usuario());  // an empty one is still there
    EXPECT_FALSE(Endereco::analisar("wss://h/")->tem_usuario());
    EXPECT_TRUE(Endereco::analisar("https://[::1]/")->host_ipv6());
    EXPECT_FALSE(Endereco::analisar("https://127.0.0.1/")->host_ipv6());
    EXPECT_EQ(Endereco::analisar("https://h:443/")->porta_escrita(), 443);
    EXPECT_EQ(Endereco::analisar("https://h:/")->porta_escrita(), std::nullopt);
    EXPECT_EQ(Endereco::analisar("https://h")->consulta(), std::nullopt);
    EXPECT_EQ(Endereco::analisar("https://h?")->consulta(), "");
    // An empty host is the reader's to refuse.
    for (const char* sem_host : {"wss:///v1", "ws://:80/", "https://"}) {
        auto e = Endereco::analisar(sem_host);
        ASSERT_TRUE(e.ok()) << sem_host;
        EXPECT_TRUE(e->tem_autoridade()) << sem_host;
        EXPECT_EQ(e->host(), "") << sem_host;
        EXPECT_EQ(e->origem(), std::nullopt) << sem_host;
    }
    EXPECT_EQ(Endereco::analisar("HTTPS://WEB.whatsapp.com:443/a?b")->origem(), "https://web.whatsapp.com");
    EXPECT_EQ(Endereco::analisar("http://[::1]:0080/")->origem(), "http://[::1]");
    EXPECT_EQ(Endereco::analisar("about:blank")->origem(), std::nullopt);
}

TEST(Endereco, Recusas) {
    const std::pair<std::string, const char*> casos[] = {
        // ports: out of range, 0, not digits, signs, spaces
        {"https://h:65536/", "porta invalida"},
        {"https://h:99999999999999999999/", "porta invalida"},
        {"https://h:0/", "porta invalida"},
        {"https://h:000/", "porta invalida"},
        {"https://h:8o/", "porta invalida"},
        {"https://h:+443/", "porta invalida"},
        {"https://h:-1/", "porta invalida"},
        {"https://h: 80/", "porta invalida"},
        {"https://h:porta/", "porta invalida"},
        {"http://[::1]:x/", "porta invalida"},
        {"https://u:s@h:8o/", "porta invalida"},
        // hosts: broken brackets, IPvFuture, zone ids, characters no name has
        {"ws://[::1/", "host invalido"},
        {"ws://[::1]x/", "host invalido"},
        {"https://[zz]/", "host invalido"},
        {"https://[v1.x]/", "host invalido"},
        {"http://[fe80::1%25eth0]/", "host invalido"},
        {"https://a!b.exemplo/", "host invalido"},
        {"https://a%2Fb.exemplo/", "host invalido"},
        // non-ASCII hosts, raw or escaped: without IDNA nobody can say which name they are
        {"https://pa\xC3\xA7oca.exemplo/", "host invalido"},
        {"https://pa%C3%A7oca.exemplo/", "host invalido"},
        {"https://xn--paoca-ssa.exemplo/", ""},
        // spaces and control characters anywhere
        {"https://h x/", "host invalido"},
        {" https://h/", "endereco invalido"},
        {"https://h/ ", "endereco invalido"},
        {"https://h/a b", "endereco invalido"},
        {"https://h/\n", "endereco invalido"},
        {std::string("https://h/\0", 11), "endereco invalido"},
        // what stands before the last "@" is user information, and it is wrong as a whole
        {"https://a@b@c/", "endereco invalido"},
        {"https://h\\@x/", "endereco invalido"},
        // not absolute, or not an address
        {"", "endereco invalido"},
        {"/latest.json", "endereco invalido"},
        {"downloads.exemplo.com/latest.json", "endereco invalido"},
        {"//h/x", "endereco invalido"},
        {"1http://h/", "endereco invalido"},
    };
    for (const auto& [texto, erro] : casos) {
        auto e = Endereco::analisar(texto);
        if (*erro == '\0') {
            EXPECT_TRUE(e.ok()) << texto << ": " << e.erro();
            continue;
        }
        ASSERT_FALSE(e.ok()) << texto << " -> " << e->texto();
        EXPECT_EQ(e.erro(), erro) << texto;
    }
}

TEST(Endereco, Resolucao) {
    const auto base = *Endereco::analisar("https://h:8443/a/b/latest.json?v=1#f");
    const std::pair<const char*, const char*> casos[] = {
        {"/outro", "https://h:8443/outro"},
        {"c.json", "https://h:8443/a/b/c.json"},
        {"../c.json", "https://h:8443/a/c.json"},
        {"../../../../c.json", "https://h:8443/c.json"},
        {"?v=2", "https://h:8443/a/b/latest.json?v=2"},
        {"", "https://h:8443/a/b/latest.json?v=1"},
        {"#outro", "https://h:8443/a/b/latest.json?v=1"},
        {"//cdn.exemplo/p", "https://cdn.exemplo/p"},
        {"https://CDN.exemplo:443/p", "https://cdn.exemplo/p"},
        {"/p?volta=http://x/y", "https://h:8443/p?volta=http://x/y"},
        {"http://x/", "http://x/"},
    };
    for (const auto& [referencia, esperado] : casos) {
        auto r = base.resolver(referencia);
        ASSERT_TRUE(r.ok()) << referencia << ": " << r.erro();
        EXPECT_EQ(r->texto(), esperado) << referencia;
    }
    // A header with no value comes as a view with no data at all.
    ASSERT_TRUE(base.resolver(std::string_view{}).ok());
    EXPECT_EQ(base.resolver(std::string_view{})->texto(), "https://h:8443/a/b/latest.json?v=1");
    for (const char* ruim : {"/a b", "//h:99999/", "//[::1/", "\\x"}) EXPECT_FALSE(base.resolver(ruim).ok()) << ruim;
}

TEST(Endereco, PortaEEsquemaDoTexto) {
    const std::pair<const char*, std::optional<std::uint16_t>> portas[] = {
        {"80", 80}, {"0080", 80}, {"0", 0}, {"65535", 65535}, {"000000000065535", 65535},
        {"65536", std::nullopt}, {"", std::nullopt}, {"+80", std::nullopt}, {"8 0", std::nullopt},
        {"-0", std::nullopt}, {"\xD9\xA1", std::nullopt},  // an Arabic-Indic digit one
    };
    for (const auto& [texto, porta] : portas) EXPECT_EQ(ler_porta(texto), porta) << texto;

    const std::pair<const char*, const char*> esquemas[] = {
        {"HTTPS://h", "https"}, {"blob:https://h", "blob"}, {"mailto:a b", "mailto"}, {"a+b-c.d:x", "a+b-c.d"},
        {"1a:x", ""}, {":x", ""}, {"sem esquema", ""}, {" https://h", ""}, {"", ""},
    };
    for (const auto& [texto, esquema] : esquemas) EXPECT_EQ(esquema_de(texto), esquema) << texto;
}

}  // namespace
}  // namespace miru
