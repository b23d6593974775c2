// The proxy's password goes to the proxy alone: the same host on another port, or a look-alike
// host, is a site.
#include "webview/proxy.h"

#include <gtest/gtest.h>

#include <vector>

#include "apoio/captura_de_log.h"

namespace miru::webview {

// A failed case names the host and port, not the struct's bytes.
void PrintTo(const HostEPorta& h, std::ostream* saida) { *saida << h.host << " porta " << h.porta; }

namespace {

using teste::CapturaDeLog;

// Each row pairs a typed address with the host and port expected from host_e_porta, or nullopt
// when the text must be refused. Without a port the scheme supplies one: 80 for http or no scheme,
// 443 for https, 1080 for socks5. The host comes back in lower case, and user, password, path and
// query are dropped. Ports 0 and 65536 mark both ends just outside the accepted range.
TEST(Proxy, HostEPortaComAPortaDoEsquema) {
    const std::pair<const char*, std::optional<HostEPorta>> casos[] = {
        {"proxy.local:3128", HostEPorta{"proxy.local", 3128}},
        {"proxy.local", HostEPorta{"proxy.local", 80}},
        {"http://proxy.local", HostEPorta{"proxy.local", 80}},
        {"HTTPS://Proxy.Local/caminho?x", HostEPorta{"proxy.local", 443}},
        {"socks5://p", HostEPorta{"p", 1080}},
        {"http://ana:segredo@p:8080/", HostEPorta{"p", 8080}},
        {"http://[::1]:3128/", HostEPorta{"[::1]", 3128}},
        {"[::1]", HostEPorta{"[::1]", 80}},
        {"http://p:/", HostEPorta{"p", 80}},
        // read as every address: a port by its value, IPv6 in its short form, escapes decoded
        {"proxy.local:03128", HostEPorta{"proxy.local", 3128}},
        {"http://[0:0:0:0:0:0:0:1]:3128", HostEPorta{"[::1]", 3128}},
        {"http://pro%78y.local:3128", HostEPorta{"proxy.local", 3128}},
        {"p:+3128", std::nullopt},
        {"p:3128 x", std::nullopt},
        {"p\xC3\xA9:3128", std::nullopt},
        {"", std::nullopt},
        {"http://:3128", std::nullopt},
        {"ftp://p", std::nullopt},
        {"p:0", std::nullopt},
        {"p:65536", std::nullopt},
        {"p:31x", std::nullopt},
        {"[::1", std::nullopt},
        {"[::1]x", std::nullopt},
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(host_e_porta(texto), esperado) << texto;
}

// Both texts are compared as host plus port, so the case of the host, a closing slash, a leading
// zero in the port or a longer IPv6 spelling makes no difference. With a bare proxy.local the
// proxy's port is 80, while https on the same host means 443, so that challenge belongs to a site.
// An empty text on either side never matches.
TEST(Proxy, SoODesafioDoProprioProxy) {
    struct Caso {
        const char* desafio;
        const char* proxy;
        bool do_proxy;
    };
    const Caso casos[] = {
        {"http://proxy.local:3128/", "proxy.local:3128", true},
        {"proxy.local:3128", "http://proxy.local:3128", true},
        {"http://PROXY.local:3128", "proxy.local:3128", true},
        {"http://proxy.local/", "proxy.local", true},
        {"https://proxy.local:443/", "https://proxy.local", true},
        // The proxy's host name serving a site of its own.
        {"https://proxy.local/", "proxy.local:3128", false},
        {"https://proxy.local/", "proxy.local", false},
        {"http://proxy.local:8080/", "proxy.local:3128", false},
        {"https://proxy.local.golpe.exemplo:3128/", "proxy.local:3128", false},
        {"https://proxy.local@golpe.exemplo:3128/", "proxy.local:3128", false},
        {"http://[::1]:3129/", "[::1]:3128", false},
        {"http://[::1]:3128/", "[::1]:3128", true},
        {"http://proxy.local:03128/", "proxy.local:3128", true},
        {"http://[0::1]:3128/", "http://[::1]:03128", true},
        {"", "p:1", false},
        {"p:1", "", false},
    };
    for (const auto& c : casos) EXPECT_EQ(desafio_do_proxy(c.desafio, c.proxy), c.do_proxy) << c.desafio << " / " << c.proxy;
}

using plataforma::PedidoDeAutenticacao;
using Tipo = plataforma::RespostaDeAutenticacao::Tipo;

// What each challenge gets, in order, for a view with or without credentials. Against a real
// proxy a wrong password went out with every request and every retry (20 in 113 ms for one page).
TEST(Proxy, SenhaRecusadaUmaVezSo) {
    // The fields are the challenged address, whether the challenge comes from the proxy, and
    // whether it repeats one already answered. The last is nullopt for an engine that does not
    // say.
    const PedidoDeAutenticacao site{"web.whatsapp.com:443", false, false};
    const PedidoDeAutenticacao proxy{"proxy:3128", true, false};
    const PedidoDeAutenticacao de_novo{"proxy:3128", true, true};
    const PedidoDeAutenticacao sem_dizer{"http://proxy:3128/", true, std::nullopt};
    struct Caso {
        const char* nome;
        bool com_credenciais;
        std::vector<PedidoDeAutenticacao> pedidos;
        std::vector<Tipo> respostas;
        int recusas;  // times the view was told
    };
    // The answers depend on the order of the requests. In the third case two first requests are
    // both answered, the first repetition counts as a refusal, and from then on even requests not
    // marked as repeated are cancelled, with a single notice to the view.
    const Caso casos[] = {
        {"o site nunca recebe a senha", true, {site, site}, {Tipo::cancelar, Tipo::cancelar}, 0},
        {"sem credenciais: o dialogo do motor para o proxy, nunca para o site", false, {proxy, de_novo, site},
         {Tipo::do_motor, Tipo::do_motor, Tipo::cancelar}, 0},
        {"pedidos paralelos respondidos; a primeira repeticao encerra", true,
         {proxy, proxy, de_novo, de_novo, proxy, proxy},
         {Tipo::responder, Tipo::responder, Tipo::cancelar, Tipo::cancelar, Tipo::cancelar, Tipo::cancelar}, 1},
        {"o motor que nao diz: depois de uma resposta, e repeticao", true, {sem_dizer, sem_dizer, sem_dizer},
         {Tipo::responder, Tipo::cancelar, Tipo::cancelar}, 1},
    };
    for (const auto& caso : casos) {
        // Log, counter and account are new for each case, since a refusal is remembered by the
        // account and would change the answers of the next case.
        CapturaDeLog log;
        int recusas = 0;
        AutenticacaoDaConta a("5511", caso.com_credenciais
                                          ? std::optional(plataforma::CredenciaisBasicas{"ana", "errada"})
                                          : std::nullopt,
                              [&] { ++recusas; });
        std::vector<Tipo> respostas;
        for (const auto& p : caso.pedidos) {
            const auto r = a.responder(p);
            respostas.push_back(r.tipo);
            if (r.tipo == Tipo::responder) {
                EXPECT_EQ(r.credenciais.usuario, "ana") << caso.nome;
            }
        }
        EXPECT_EQ(respostas, caso.respostas) << caso.nome;
        EXPECT_EQ(recusas, caso.recusas) << caso.nome;
        // The log line must appear exactly as often as the view was told: once after a refusal,
        // and not at all in the cases where no password was refused.
        EXPECT_EQ(log.comecando_com("[miru][casca] o proxy recusou o usuario e a senha na conta 5511").size(),
                  static_cast<std::size_t>(caso.recusas))
            << caso.nome;
    }
}

// The seller's reload is one more attempt, and one only.
TEST(Proxy, RecarregarDaUmaNovaTentativa) {
    // No callback is given here, so the refusal is seen through recusada() alone.
    AutenticacaoDaConta a("5511", plataforma::CredenciaisBasicas{"ana", "s"}, {});
    EXPECT_EQ(a.responder({"p:1", true, false}).tipo, Tipo::responder);
    EXPECT_EQ(a.responder({"p:1", true, true}).tipo, Tipo::cancelar);
    EXPECT_TRUE(a.recusada());
    // Clears the refusal but keeps the credentials: the next request is answered again, and one
    // repetition is enough to close the account once more.
    a.recomecar();
    EXPECT_EQ(a.responder({"p:1", true, false}).tipo, Tipo::responder);
    EXPECT_EQ(a.responder({"p:1", true, true}).tipo, Tipo::cancelar);
}

}  // namespace
}  // namespace miru::webview
