// The WebView2 backend's wiring, against the COM stand-in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "apoio/captura_de_log.h"
#include "apoio/tabela.h"
#include "apoio_views.h"
#include "main/paginas.h"

namespace miru::teste::webview2 {
namespace {

using plataforma::CredenciaisBasicas;
using plataforma::Invocacao;
using plataforma::PedidoDeAutenticacao;
using plataforma::PedidoDePagina;
using plataforma::RespostaDePagina;
using ::testing::ElementsAre;
using json = nlohmann::json;

TEST(Webview2Criacao, UmAmbientePorContaComArgumentosEOsDoAppComOEsquema) {
    Views v;
    plataforma::OpcoesWebview o;
    o.rotulo = "5511";
    o.url = "https://web.whatsapp.com/";
    o.pasta_de_perfil = "C:\\perfis\\5511";
    o.argumentos_do_navegador = "--proxy-server=proxy.local:3128";
    ASSERT_TRUE(v.criar(o));
    ASSERT_TRUE(v.app("casca"));
    ASSERT_EQ(v.fabrica->pedidos.size(), 2u);
    EXPECT_EQ(v.pedido(0).ambiente.pasta_de_dados, std::filesystem::path("C:\\perfis\\5511"));
    EXPECT_EQ(v.pedido(0).ambiente.argumentos_do_navegador, "--proxy-server=proxy.local:3128");
    EXPECT_FALSE(v.pedido(0).ambiente.esquema_do_app);
    EXPECT_EQ(v.pedido(1).ambiente.pasta_de_dados, v.pasta_do_app / "webview2");
    EXPECT_FALSE(v.pedido(1).ambiente.argumentos_do_navegador);
    EXPECT_TRUE(v.pedido(1).ambiente.esquema_do_app);
    EXPECT_EQ(v.pedido(0).pai, v.pai);

    // Labels are unique: an account can never take the shell's view.
    auto outra = v.views.criar(v.pai, [] { plataforma::OpcoesWebview o; o.rotulo = "casca"; o.url = "https://x.test/"; return o; }());
    ASSERT_FALSE(outra);
    EXPECT_EQ(v.fabrica->pedidos.size(), 2u);
}

TEST(Webview2Scripts, RegistradosEmOrdemAntesDaPrimeiraNavegacao) {
    Views v;
    auto casca = v.app("casca");
    ASSERT_TRUE(casca->adicionar_script_de_inicio("A").ok());
    ASSERT_TRUE(casca->adicionar_script_de_inicio("B").ok());
    v.falsa().confirmar_scripts_ja = false;
    v.responder();
    v.plataforma.executar_fila();
    // The bridge first, then the scripts in the order asked; no navigation while any is unconfirmed.
    const auto scripts = v.falsa().de_tipo("script ");
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_NE(scripts[0].find("miruHost"), std::string::npos);
    EXPECT_EQ(scripts[1], "A");
    EXPECT_EQ(scripts[2], "B");
    EXPECT_TRUE(v.falsa().de_tipo("navegar ").empty());
    v.falsa().confirmar_scripts();
    v.plataforma.executar_fila();
    EXPECT_THAT(v.falsa().de_tipo("navegar "), ElementsAre("miru://app/index.html"));
    EXPECT_EQ(v.falsa().chamadas.back(), "navegar miru://app/index.html");

    // Later scripts go to the documents that load from then on; no second navigation.
    ASSERT_TRUE(casca->adicionar_script_de_inicio("C").ok());
    v.falsa().confirmar_scripts();
    v.plataforma.executar_fila();
    EXPECT_EQ(v.falsa().de_tipo("navegar ").size(), 1u);
    EXPECT_EQ(v.falsa().chamadas.back(), "script C");
}

TEST(Webview2Scripts, AFiacaoQueChegaDepoisDoControladorAindaVemAntesDaNavegacao) {
    Views v;
    auto conta = v.conta("5511");
    // The account's wiring is queued on the UI thread right after the view is created…
    ASSERT_TRUE(v.plataforma.no_fio_da_ui([conta] { (void)conta->adicionar_script_de_inicio("wa-js"); }));
    // …and the controller may arrive before that work runs.
    v.responder();
    v.plataforma.executar_fila();
    EXPECT_THAT(v.falsa().chamadas, ElementsAre("script wa-js", "navegar https://web.whatsapp.com/"));
}

TEST(Webview2Scripts, FalhaAoInjetarERegistradaEAPaginaAbreMesmoAssim) {
    Views v;
    // Capturing begins before the view exists, so no line logged on the way is missed.
    CapturaDeLog log;
    auto conta = v.conta("5511");
    ASSERT_TRUE(conta->adicionar_script_de_inicio("wa-js").ok());
    // A failed registration still has to count as settled. If the navigation waited for success
    // only, the account would stay on an empty view. The code is E_ACCESSDENIED, logged as
    // 0x80070005.
    v.falsa().falha_ao_injetar = E_ACCESSDENIED;
    v.pronta();
    EXPECT_TRUE(log.esperar("[miru] falha ao injetar o wa-js: HRESULT 0x80070005"));
    EXPECT_THAT(v.falsa().de_tipo("navegar "), ElementsAre("https://web.whatsapp.com/"));
}

TEST(Webview2Mensagens, SoTextosChegamAoTratadorEObjetosDeContaSaoIgnorados) {
    Views v;
    auto conta = v.conta("5511");
    std::vector<std::string> recebidas;
    ASSERT_TRUE(conta->ao_receber_mensagem([&](const std::string& m) { recebidas.push_back(m); }).ok());
    v.pronta();
    // A string message reaches the handler unchanged and unparsed, even though its content is
    // JSON.
    v.falsa().postar_texto(R"({"tipo":"pronta","dados":{}})", "https://web.whatsapp.com/");
    v.falsa().postar_json(R"({"miruInvocacao":1,"comando":"aba_remover","args":{"contaId":"x"}})",
                          "https://web.whatsapp.com/");
    // The invocation above was posted with no host handler installed. This second one is posted
    // with the handler in place, so the flag staying false shows that the account view itself
    // stops the message.
    bool invocado = false;
    v.views.ao_invocar([&](const Invocacao&) -> Resultado<json> { invocado = true; return json(nullptr); });
    v.falsa().postar_json(R"({"miruInvocacao":2,"comando":"abas_listar"})", "https://web.whatsapp.com/");
    EXPECT_THAT(recebidas, ElementsAre(R"({"tipo":"pronta","dados":{}})"));
    // An account page never reaches the host's commands, and gets no reply.
    EXPECT_FALSE(invocado);
    EXPECT_TRUE(v.falsa().de_tipo("json ").empty());
}

TEST(Webview2Mensagens, FalhaAoOuvirERegistrada) {
    Views v;
    CapturaDeLog log;
    auto conta = v.conta("5511");
    // The view must still come up when the subscription fails. E_FAIL appears in the log as
    // 0x80004005.
    v.falsa().falha_ao_ouvir_mensagens = E_FAIL;
    v.pronta();
    EXPECT_TRUE(log.esperar("[miru] falha ao ligar WebMessageReceived: HRESULT 0x80004005"));
}

TEST(Webview2Ponte, ComandoDoAppRespondidoPorMensagemComOMesmoId) {
    Views v;
    auto casca = v.app("casca");
    v.pronta();
    std::vector<Invocacao> recebidas;
    // A returned error is not lost: it becomes a reply with ok false and the error's text, under
    // the id of the request it belongs to.
    v.views.ao_invocar([&](const Invocacao& i) -> Resultado<json> {
        recebidas.push_back(i);
        if (i.comando == "aba_ativar") return erro("aba nao encontrada");
        return json::array({{{"contaId", "5511"}}});
    });
    v.falsa().postar_json(R"({"miruInvocacao":7,"comando":"abas_listar","args":{}})", "miru://app/index.html#/conversa");
    v.falsa().postar_json(R"({"miruInvocacao":8,"comando":"aba_ativar","args":{"contaId":"9"}})", "miru://app/index.html");
    // With an id but no command there is nothing to run, so the handler is not called. The page is
    // answered all the same, hence two invocations received and three replies sent.
    v.falsa().postar_json(R"({"miruInvocacao":9})", "miru://app/index.html");
    ASSERT_EQ(recebidas.size(), 2u);
    EXPECT_EQ(recebidas[0].rotulo, "casca");
    EXPECT_EQ(recebidas[0].origem, "miru://app");
    EXPECT_EQ(recebidas[1].argumentos, json({{"contaId", "9"}}));
    const auto respostas = v.falsa().de_tipo("json ");
    ASSERT_EQ(respostas.size(), 3u);
    // The replies are compared as parsed JSON, so the order of their keys does not matter.
    EXPECT_EQ(json::parse(respostas[0]), json({{"miruResposta", 7}, {"ok", true}, {"valor", json::array({{{"contaId", "5511"}}})}}));
    EXPECT_EQ(json::parse(respostas[1]), json({{"miruResposta", 8}, {"ok", false}, {"erro", "aba nao encontrada"}}));
    EXPECT_EQ(json::parse(respostas[2]), json({{"miruResposta", 9}, {"ok", false}, {"erro", "pedido invalido"}}));
}

TEST(Webview2Ponte, ComandoDeOutraOrigemChegaComEssaOrigemParaOHostRecusar) {
    Views v;
    auto casca = v.app("casca");
    v.pronta();
    std::string origem;
    v.views.ao_invocar([&](const Invocacao& i) -> Resultado<json> { origem = i.origem; return erro("recusado"); });
    // The bridge does not refuse a foreign document by itself. It reports the origin of the
    // message and not that of the view, and the host's decision depends on that value being right.
    v.falsa().postar_json(R"({"miruInvocacao":1,"comando":"abas_listar"})", "https://intruso.example/pagina");
    EXPECT_EQ(origem, "https://intruso.example");
}

TEST(Webview2Eventos, SoAsViewsDoAppNoDocumentoDoAppOuvem) {
    Views v;
    auto casca = v.app("casca");
    auto conta = v.conta("5511");
    auto login = v.app("login");
    v.pronta(0);
    v.pronta(1);
    v.pronta(2);
    // Set after the view is ready, so the check has to look at the document showing when the event
    // is emitted, not at the address the view was opened with. Otherwise a foreign page would
    // receive the list of accounts.
    v.falsa(2).fonte = "https://outro.example/";  // the login view left the app's document
    v.views.emitir("abas://atualizadas", json::array({{{"contaId", "5511"}}}));
    ASSERT_EQ(v.falsa(0).de_tipo("json ").size(), 1u);
    EXPECT_EQ(json::parse(v.falsa(0).de_tipo("json ")[0]),
              json({{"miruEvento", "abas://atualizadas"}, {"carga", json::array({{{"contaId", "5511"}}})}}));
    EXPECT_TRUE(v.falsa(1).de_tipo("json ").empty());
    EXPECT_TRUE(v.falsa(2).de_tipo("json ").empty());
}

TEST(Webview2Esquema, PaginasDoAppSaemDaTabelaNaOrdemDeTentativas) {
    Views v;
    auto casca = v.app("casca");
    v.pronta();
    EXPECT_THAT(v.falsa().de_tipo("filtro "), ElementsAre("miru://app/*"));
    // Each entry covers one step of the lookup: /c is an exact match, /a finds /a.html, /b finds
    // /b/index.html, and /login.html matches nothing and falls back to /index.html. The content
    // type follows the entry found, so /c, without an extension, is served as
    // application/octet-stream.
    const Tabela tabela({{"/index.html", "<entrada>"}, {"/a.html", "<a>"}, {"/b/index.html", "<b>"}, {"/c", "ccc"}});
    v.views.servir_paginas([&](const PedidoDePagina& p, plataforma::Plataforma::Responder r) {
        r(servir_pagina(tabela.span(), p.caminho));
    });
    struct Caso {
        std::string uri, corpo, tipo;
    };
    for (const Caso& c : std::vector<Caso>{{"miru://app/c", "ccc", "application/octet-stream"},
                                           {"miru://app/a", "<a>", "text/html"},
                                           {"miru://app/b", "<b>", "text/html"},
                                           {"miru://app/login.html", "<entrada>", "text/html"},
                                           {"miru://app/a?x=1#y", "<a>", "text/html"}}) {
        // The query and fragment are removed before the lookup: /a?x=1#y is looked up as /a.
        auto p = v.falsa().pedir_pagina("GET", c.uri);
        v.plataforma.executar_fila();
        ASSERT_TRUE(p->respondida) << c.uri;
        EXPECT_TRUE(p->concluida) << c.uri;
        EXPECT_EQ(p->status, 200) << c.uri;
        EXPECT_EQ(p->corpo, c.corpo) << c.uri;
        EXPECT_NE(p->cabecalhos.find("Content-Type: " + c.tipo), std::string::npos) << c.uri;
    }
}

TEST(Webview2Esquema, PedidoComCorpoRespostaDeOutroFioEFalha) {
    Views v;
    auto casca = v.app("casca");
    v.pronta();
    // The handler only stores the responders and returns, so both requests stay open until the
    // test answers them. This is how a request waiting on a backend behaves.
    std::vector<PedidoDePagina> pedidos;
    std::vector<plataforma::Plataforma::Responder> pendentes;
    v.views.servir_paginas([&](const PedidoDePagina& p, plataforma::Plataforma::Responder r) {
        pedidos.push_back(p);
        pendentes.push_back(std::move(r));
    });
    auto ok = v.falsa().pedir_pagina("POST", "miru://app/v1/auth/login", {{"Content-Type", "application/json"}}, R"({"a":1})");
    auto falha = v.falsa().pedir_pagina("GET", "miru://app/v1/me");
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].metodo, "POST");
    EXPECT_EQ(pedidos[0].caminho, "/v1/auth/login");
    EXPECT_EQ(pedidos[0].corpo, R"({"a":1})");
    EXPECT_THAT(pedidos[0].cabecalhos, ElementsAre(std::pair<std::string, std::string>("Content-Type", "application/json")));
    EXPECT_FALSE(ok->concluida);

    // Answered from another thread: nothing happens until the UI thread gives the answer.
    std::thread([r = pendentes[0]] {
        // The second header's value carries a line break. Written out as it is, it would end the
        // X-Mau line and start a Set-Cookie line that the page's browser would obey.
        r(RespostaDePagina{201, "application/json", {{"X-Um", "1"}, {"X-Mau", "a\r\nSet-Cookie: b=c"}}, "{}"});
    }).join();
    // After the join the responder has certainly been called, so a request still open shows that
    // the answer is waiting in the UI thread's queue. WebView2 objects may only be used on the
    // thread that created them.
    EXPECT_FALSE(ok->concluida);
    pendentes[1](erro("backend inalcancavel"));
    v.plataforma.executar_fila();
    EXPECT_TRUE(ok->concluida);
    EXPECT_EQ(ok->status, 201);
    // Matching up to the line break proves that the value is exactly 1 and that the header ends
    // there.
    EXPECT_NE(ok->cabecalhos.find("X-Um: 1\r\n"), std::string::npos);
    // A header value never smuggles a header of its own.
    EXPECT_EQ(ok->cabecalhos.find("Set-Cookie"), std::string::npos);
    // A failed request has no response: the page's fetch fails as for an unreachable address.
    EXPECT_TRUE(falha->concluida);
    // Completed but not answered: the request must be released even on failure, or the page's
    // fetch would hang.
    EXPECT_FALSE(falha->respondida);
}

TEST(Webview2Esquema, SoOAppDoEsquemaEContasNaoServem) {
    Views v;
    auto casca = v.app("casca");
    auto conta = v.conta("5511");
    v.pronta(0);
    v.pronta(1);
    int chamadas = 0;
    v.views.servir_paginas([&](const PedidoDePagina&, plataforma::Plataforma::Responder r) {
        ++chamadas;
        r(RespostaDePagina{200, "text/plain", {}, "x"});
    });
    // The host appx begins with app, so a comparison by prefix would serve it. The 404 is given
    // without asking the handler, whose count stays at 0.
    auto outra = v.falsa(0).pedir_pagina("GET", "miru://appx/index.html");
    EXPECT_EQ(outra->status, 404);
    EXPECT_EQ(chamadas, 0);
    // The account's view has no filter and no handler for the app's pages.
    EXPECT_TRUE(v.falsa(1).de_tipo("filtro ").empty());
    EXPECT_FALSE(v.falsa(1).pedir_pagina("GET", "miru://app/index.html")->respondida);
}

TEST(Webview2Autenticacao, SoODesafioDoProxyRecebeAsCredenciais) {
    struct Caso {
        std::string endereco;
        bool respondido;  // else cancelled: never WebView2's own prompt
    };
    for (const Caso& c : std::vector<Caso>{{"http://proxy.local:3128/", true},
                                           {"proxy.local:3128", true},
                                           {"http://PROXY.local:3128", true},
                                           {"https://proxy.local/", false},
                                           {"http://proxy.local:8080/", false},
                                           {"https://web.whatsapp.com/", false},
                                           {"https://proxy.local.evil.example:3128/", false},
                                           {"https://proxy.local@evil.example:3128/", false}}) {
        Views v;
        plataforma::OpcoesWebview o;
        o.rotulo = "5511";
        o.url = "https://web.whatsapp.com/";
        o.argumentos_do_navegador = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --proxy-server=proxy.local:3128";
        auto conta = v.criar(o);
        // The core's rule: the proxy's password only for the proxy.
        ASSERT_TRUE(conta->ao_pedir_autenticacao([](const PedidoDeAutenticacao& p) {
                             if (!p.do_proxy) return plataforma::RespostaDeAutenticacao::cancelar();
                             return plataforma::RespostaDeAutenticacao::responder({"ana", ""});
                         }).ok());
        v.pronta();
        const auto dado = v.falsa().pedir_autenticacao(c.endereco);
        EXPECT_EQ(dado.has_value(), c.respondido) << c.endereco;
        EXPECT_EQ(v.falsa().autenticacao_cancelada, !c.respondido) << c.endereco;
        if (dado) {
            EXPECT_EQ(*dado, std::make_pair(std::string("ana"), std::string(""))) << c.endereco;
        }
    }
}

// A proxy set in Windows itself (no --proxy-server=): its challenge is told by the address the
// user's Internet settings name, and left to WebView2's own prompt when the core says so; a
// site's is still cancelled. WebView2 says nothing of retries: the core counts.
TEST(Webview2Autenticacao, ProxyDoSistemaFicaComOPromptDoWebView2) {
    constexpr const wchar_t* kChave = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    HKEY chave = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kChave, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &chave, nullptr),
              ERROR_SUCCESS);
    DWORD ligado_antes = 0, tamanho = sizeof ligado_antes;
    const bool tinha = RegGetValueW(chave, nullptr, L"ProxyEnable", RRF_RT_REG_DWORD, nullptr, &ligado_antes,
                                    &tamanho) == ERROR_SUCCESS;
    const DWORD ligado = 1;
    const std::wstring servidor = L"http=proxy.empresa:8080;https=proxy.empresa:8443";
    RegSetValueExW(chave, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&ligado), sizeof ligado);
    RegSetValueExW(chave, L"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(servidor.c_str()),
                   static_cast<DWORD>((servidor.size() + 1) * sizeof(wchar_t)));
    struct Desfazer {
        HKEY chave;
        bool tinha;
        DWORD antes;
        ~Desfazer() {
            RegDeleteValueW(chave, L"ProxyServer");
            if (tinha) RegSetValueExW(chave, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&antes), sizeof antes);
            else RegDeleteValueW(chave, L"ProxyEnable");
            RegCloseKey(chave);
        }
    } desfazer{chave, tinha, ligado_antes};

    struct Caso {
        std::string endereco;
        bool do_proxy;
    };
    for (const Caso& c : std::vector<Caso>{{"http://proxy.empresa:8080/", true},
                                           {"proxy.empresa:8443", true},
                                           {"http://proxy.empresa:9999/", false},
                                           {"https://web.whatsapp.com/", false}}) {
        Views v;
        auto conta = v.conta("5511");
        std::vector<PedidoDeAutenticacao> vistos;
        ASSERT_TRUE(conta->ao_pedir_autenticacao([&](const PedidoDeAutenticacao& p) {
                             vistos.push_back(p);
                             return p.do_proxy ? plataforma::RespostaDeAutenticacao::do_motor()
                                               : plataforma::RespostaDeAutenticacao::cancelar();
                         }).ok());
        v.pronta();
        const auto dado = v.falsa().pedir_autenticacao(c.endereco);
        EXPECT_FALSE(dado.has_value()) << c.endereco;
        EXPECT_EQ(v.falsa().autenticacao_cancelada, !c.do_proxy) << c.endereco;
        ASSERT_EQ(vistos.size(), 1u);
        EXPECT_EQ(vistos[0].do_proxy, c.do_proxy) << c.endereco;
        EXPECT_FALSE(vistos[0].nova_tentativa.has_value());
    }
}

TEST(Webview2Autenticacao, RuntimeSemAInterfaceERegistrado) {
    Views v;
    CapturaDeLog log;
    auto conta = v.conta("5511");
    ASSERT_TRUE(conta->ao_pedir_autenticacao([](const PedidoDeAutenticacao&) { return plataforma::RespostaDeAutenticacao::cancelar(); }).ok());
    v.falsa().ausentes.push_back(__uuidof(ICoreWebView2_10));
    v.pronta();
    EXPECT_TRUE(log.esperar("[miru] falha ao tratar BasicAuthenticationRequested: HRESULT 0x80004002"));
    EXPECT_FALSE(v.falsa().tem_autenticacao());
}

// The unread count rides on the page's title: every DocumentTitleChanged reaches the handler with
// get_DocumentTitle's text, whether the handler came before the controller or after; a handler
// may close its own view; a closed view takes no handler and hears nothing more.
TEST(Webview2Titulo, CadaMudancaChegaComOTituloDoDocumento) {
    Views v;
    auto antes = v.conta("5511");
    auto depois = v.conta("5522");
    std::vector<std::string> de_antes, de_depois;
    ASSERT_TRUE(antes->ao_mudar_titulo([&](const std::string& t) { de_antes.push_back(t); }).ok());
    v.pronta(0);
    v.pronta(1);
    ASSERT_TRUE(depois->ao_mudar_titulo([&](const std::string& t) {
        de_depois.push_back(t);
        depois->fechar();
    }).ok());
    v.falsa(0).mudar_titulo("(3) WhatsApp");
    v.falsa(0).mudar_titulo("WhatsApp");
    v.falsa(1).mudar_titulo("(1) WhatsApp");
    v.falsa(1).mudar_titulo("(2) WhatsApp");
    EXPECT_THAT(de_antes, ElementsAre("(3) WhatsApp", "WhatsApp"));
    EXPECT_THAT(de_depois, ElementsAre("(1) WhatsApp"));
    auto recusado = depois->ao_mudar_titulo([](const std::string&) {});
    ASSERT_FALSE(recusado.ok());
    EXPECT_EQ(recusado.erro(), "webview fechada");
}

TEST(Webview2CicloDeVida, MostrarEsconderPosicionarFocarEFechar) {
    Views v;
    v.escala = 1.5;
    auto conta = v.conta("5511");
    conta->esconder();
    conta->posicionar({10, 20, 100, 50});
    auto& c = v.controlador();
    c.escala_de_rasterizacao = 1.5;  // the runtime's, on that monitor
    v.pronta();
    // What was asked before the controller existed is applied when it arrives, in device pixels.
    ASSERT_TRUE(c.limites);
    EXPECT_EQ(c.limites->left, 15);
    EXPECT_EQ(c.limites->top, 30);
    EXPECT_EQ(c.limites->right, 165);
    EXPECT_EQ(c.limites->bottom, 105);
    EXPECT_EQ(c.visivel, FALSE);
    // Dropped files reach the page (a chat takes them as attachments): never refused.
    EXPECT_NE(c.soltar_de_fora, std::optional<BOOL>(FALSE));
    conta->focar();
    EXPECT_EQ(c.focos, 0);  // a hidden view never takes the keyboard
    conta->mostrar();
    EXPECT_EQ(c.visivel, TRUE);
    conta->focar();
    EXPECT_EQ(c.focos, 1);
    conta->posicionar({0, 0, 0, 0});  // an empty area hides it
    EXPECT_EQ(c.visivel, FALSE);
    conta->focar();
    EXPECT_EQ(c.focos, 1);

    conta->executar_script("1+1");
    EXPECT_EQ(v.falsa().de_tipo("executar "), std::vector<std::string>{"1+1"});
    conta->fechar();
    EXPECT_TRUE(conta->fechada());
    EXPECT_EQ(c.fechamentos, 1);
    EXPECT_EQ(v.views.webview("5511"), nullptr);
    conta->executar_script("2+2");
    EXPECT_EQ(v.falsa().de_tipo("executar ").size(), 1u);
    // The label is free again for a new view of the account.
    EXPECT_TRUE(v.conta("5511"));
}

TEST(Webview2CicloDeVida, ControladorQueChegaDepoisDeFechadaEFechado) {
    Views v;
    auto conta = v.conta("5511");
    conta->fechar();
    // Creation cannot be called back once asked for, so the controller still arrives. It has to be
    // closed on arrival, or a browser would keep running with no view to own it. Nothing may be
    // injected or opened in it first.
    v.pronta();
    EXPECT_EQ(v.controlador().fechamentos, 1);
    EXPECT_TRUE(v.falsa().chamadas.empty());
}

TEST(Webview2CicloDeVida, FalhaDeCriacaoERegistradaESemQuedaEmNenhumaChamada) {
    Views v;
    CapturaDeLog log;
    auto conta = v.conta("5511");
    v.responder(0, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    v.plataforma.executar_fila();
    EXPECT_TRUE(log.esperar("[miru] WebView2 nao criou a webview 5511 (HRESULT 0x80070002)"));
    EXPECT_TRUE(conta->adicionar_script_de_inicio("x").ok());
    conta->executar_script("x");
    conta->mostrar();
    conta->focar();
    conta->posicionar({1, 2, 3, 4});
    conta->fechar();
    EXPECT_TRUE(v.falsa().chamadas.empty());
}

TEST(Webview2CicloDeVida, AJanelaQueSeguemAJanelaAcompanhaOTamanhoEFechaComEla) {
    Views v;
    auto casca = v.app("casca");
    auto conta = v.conta("5511");
    v.pronta(0);
    v.pronta(1);
    v.views.janela_redimensionada(v.pai, 1600, 900);
    EXPECT_EQ(v.controlador(0).limites->right, 1600);
    // The right edge is the account's x plus its width, 1280, unchanged by the new window width of
    // 1600.
    EXPECT_EQ(v.controlador(1).limites->right, 240 + 1040);  // the account is placed by the layout only
    // Destroying the parent closes every view placed in it, whether or not it follows the window's
    // size, and frees their labels.
    v.views.janela_destruida(v.pai);
    EXPECT_EQ(v.controlador(0).fechamentos, 1);
    EXPECT_EQ(v.controlador(1).fechamentos, 1);
    EXPECT_EQ(v.views.webview("casca"), nullptr);
}

// The default browser starts from the UI queue, after the runtime's handler has returned (the
// shell may pump messages and re-enter the view while it starts the browser).
TEST(Webview2Navegador, AbertoDepoisDoEventoPelaFilaDaUi) {
    Views v;
    auto politica = std::make_shared<plataforma::PoliticaDaWebview>();
    politica->navegar = [](const plataforma::PedidoDeNavegacao& p) {
        return p.endereco.starts_with("https://web.whatsapp.com/") && !p.nova_janela ? plataforma::DestinoDaNavegacao::na_webview
                                                                                    : plataforma::DestinoDaNavegacao::no_navegador;
    };
    plataforma::OpcoesWebview o;
    o.rotulo = "5511";
    o.url = "https://web.whatsapp.com/";
    o.politica = politica;
    auto conta = v.criar(o);
    v.pronta();
    EXPECT_TRUE(v.falsa().navegacao_cancelada("https://exemplo.test/link"));
    EXPECT_TRUE(v.falsa().nova_janela_tratada("https://exemplo.test/nova"));
    EXPECT_TRUE(v.plataforma.enderecos_no_navegador.empty());  // nothing inside the handlers
    v.plataforma.executar_fila();
    EXPECT_THAT(v.plataforma.enderecos_no_navegador, ElementsAre("https://exemplo.test/link", "https://exemplo.test/nova"));
}

// The browser process holds the profile's files after its view closed, until it has exited: the
// folder is given back only then, and the next view of that folder gets a new environment.
TEST(Webview2Perfil, LiberadoSoDepoisQueONavegadorSaiu) {
    Views v;
    auto conta = v.conta("5511");
    v.pronta();
    const auto perfil = v.perfil("5511");
    teste::escrever(perfil / "login", "sessao");
    ASSERT_TRUE(v.pedido().ambiente_criado->pasta_presa());
    bool apagada = false;
    std::error_code falha_logo_apos_fechar;
    conta->ao_liberar_perfil([&] { apagada = std::filesystem::remove_all(perfil) > 0; });
    conta->fechar();
    // What the old close did: delete right away. The browser still holds a file of it.
    std::filesystem::remove_all(perfil, falha_logo_apos_fechar);
    EXPECT_TRUE(falha_logo_apos_fechar) << "a pasta presa foi apagada";
    EXPECT_FALSE(apagada);
    EXPECT_THAT(v.fabrica->esquecidas, ElementsAre(perfil));
    v.plataforma.executar_fila();  // the browser process exits
    EXPECT_EQ(v.pedido().ambiente_criado->saidas_do_navegador, 1);
    EXPECT_TRUE(apagada);
    EXPECT_FALSE(std::filesystem::exists(perfil));

    // The number opened again: a new environment (a new browser), not the one that went.
    auto de_novo = v.conta("5511");
    v.pronta(1);
    EXPECT_NE(v.pedido(1).ambiente_criado.Get(), v.pedido(0).ambiente_criado.Get());

    // A view whose controller never came holds nothing: given back at once.
    Views w;
    auto falhou = w.conta("9");
    w.responder(0, E_FAIL);
    w.plataforma.executar_fila();
    bool liberada = false;
    falhou->ao_liberar_perfil([&] { liberada = true; });
    falhou->fechar();
    w.plataforma.executar_fila();
    EXPECT_TRUE(liberada);
}

// The page's processes as the runtime reports them: a main-frame renderer that exits is reloaded,
// a browser that exits takes the controller and the view is made again on a new environment with
// its scripts, back on the address it showed; a frame's renderer is no news for the page.
TEST(Webview2Processo, CadaFalhaComOQueARecarregaFaz) {
    Views v;
    auto conta = v.conta("5511");
    std::vector<std::string> eventos;
    ASSERT_TRUE(conta->ao_mudar_processo([&](const plataforma::EventoDoProcesso& e) {
        using plataforma::MudancaDoProcesso;
        const char* fim = e.fim == plataforma::FimDoProcesso::memoria     ? "memoria"
                          : e.fim == plataforma::FimDoProcesso::encerrado ? "encerrado"
                                                                          : "falha";
        eventos.push_back(e.mudanca == MudancaDoProcesso::terminou      ? std::string("terminou ") + fim
                          : e.mudanca == plataforma::MudancaDoProcesso::sem_resposta ? "sem_resposta"
                                                                         : "respondendo");
    }).ok());
    ASSERT_TRUE(conta->adicionar_script_de_inicio("MOTOR").ok());
    v.pronta();

    v.falsa().falhar_processo(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
    EXPECT_THAT(eventos, ElementsAre("terminou falha"));
    conta->recarregar();
    EXPECT_EQ(v.falsa().de_tipo("recarregar").size(), 1u);
    EXPECT_EQ(v.fabrica->pedidos.size(), 1u);

    v.falsa().falhar_processo(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
    EXPECT_EQ(eventos.back(), "sem_resposta");
    v.plataforma.executar_fila();  // the probe's completion: the page runs scripts again
    EXPECT_EQ(eventos.back(), "respondendo");
    v.falsa().falhar_processo(COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED);
    EXPECT_EQ(eventos.size(), 3u);

    v.falsa().fonte = "https://web.whatsapp.com/#conversa";
    v.falsa().falhar_processo(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    EXPECT_EQ(eventos.back(), "terminou falha");
    conta->recarregar();
    ASSERT_EQ(v.fabrica->pedidos.size(), 2u);
    EXPECT_THAT(v.fabrica->esquecidas, ElementsAre(v.perfil("5511")));
    EXPECT_EQ(v.pedido(1).ambiente.pasta_de_dados, v.perfil("5511"));
    v.pronta(1);
    EXPECT_THAT(v.falsa(1).de_tipo("script "), ::testing::Contains("MOTOR"));
    EXPECT_THAT(v.falsa(1).de_tipo("navegar "), ElementsAre("https://web.whatsapp.com/#conversa"));

    // A hung page the host ends: its view is closed and made again on the same, living browser.
    conta->encerrar_processo();
    EXPECT_EQ(eventos.size(), 4u);  // said later, through the UI queue
    v.plataforma.executar_fila();
    EXPECT_EQ(eventos.back(), "terminou encerrado");
    conta->recarregar();
    ASSERT_EQ(v.fabrica->pedidos.size(), 3u);
    EXPECT_EQ(v.fabrica->esquecidas.size(), 1u);
}

// ProcessFailed tells only of a page that ignores input, which a hidden account never gets: the
// probe's script, unanswered by its next tick, says the page went silent (once), and its late
// answer that it is back.
TEST(Webview2Processo, PaginaEscondidaQueTravaEPercebidaPelaSonda) {
    Views v;
    auto conta = v.conta("5511");
    std::vector<std::string> eventos;
    ASSERT_TRUE(conta->ao_mudar_processo([&](const plataforma::EventoDoProcesso& e) {
                         eventos.push_back(e.mudanca == plataforma::MudancaDoProcesso::sem_resposta ? "sem_resposta"
                                           : e.mudanca == plataforma::MudancaDoProcesso::respondendo ? "respondendo"
                                                                                          : "terminou");
                     }).ok());
    conta->esconder();
    v.pronta();
    auto& view = static_cast<WebviewWebView2&>(*conta);
    for (int i = 0; i < 3; ++i) {
        view.sondar();
        v.plataforma.executar_fila();
    }
    EXPECT_TRUE(eventos.empty());
    v.falsa().pagina_travada = true;
    view.sondar();
    view.sondar();
    view.sondar();
    EXPECT_EQ(eventos, std::vector<std::string>{"sem_resposta"});
    v.falsa().falhar_processo(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE);
    EXPECT_EQ(eventos, std::vector<std::string>{"sem_resposta"});  // already told
    v.falsa().destravar();
    v.plataforma.executar_fila();
    EXPECT_EQ(eventos, (std::vector<std::string>{"sem_resposta", "respondendo"}));
}

TEST(Webview2Ambiente, PedeOsRuntimesDaVersaoDoSdk) {
    auto opcoes = opcoes_do_ambiente({"C:\\x", std::nullopt, false, ""});
    LPWSTR versao = nullptr;
    ASSERT_HRESULT_SUCCEEDED(opcoes->get_TargetCompatibleBrowserVersion(&versao));
    const std::string texto = tomar_texto(versao);
    EXPECT_EQ(texto, estreito(kVersaoDoSdkWebView2));
    EXPECT_TRUE(std::regex_match(texto, std::regex(R"(\d+\.0\.\d+\.\d+)"))) << texto;
}

// The window moved to a monitor of another scale, or the seller's text size changed: the view that
// fills the window takes the window's DPI; the account's is placed in the shell page's CSS pixels,
// which the runtime draws at its RasterizationScale (the monitor's scale times the text size). A
// move is told to each view's runtime.
TEST(Webview2CicloDeVida, NovaEscalaEMovimentoDaJanela) {
    Views v;
    auto casca = v.app("casca");
    auto conta = v.conta("5511");
    v.pronta(0);
    v.pronta(1);
    ASSERT_EQ(v.controlador(1).limites->left, 240);
    const struct {
        double dpi, rasterizacao;
        RECT conta;
        LONG largura_da_casca;
    } casos[] = {
        {1.5, 1.5, {360, 72, 360 + 1560, 72 + 1128}, 1920},   // a 150 % monitor
        {1.0, 1.25, {300, 60, 300 + 1300, 60 + 940}, 1280},   // text at 125 % on a 100 % one
        {1.5, 1.875, {450, 90, 450 + 1950, 90 + 1410}, 1920}, // both
    };
    for (const auto& c : casos) {
        v.escala = c.dpi;
        v.views.janela_mudou_de_escala(v.pai);
        v.controlador(1).mudar_escala(c.rasterizacao);  // the runtime tells its own
        const RECT& r = *v.controlador(1).limites;
        EXPECT_EQ(r.left, c.conta.left) << c.rasterizacao;
        EXPECT_EQ(r.top, c.conta.top) << c.rasterizacao;
        EXPECT_EQ(r.right, c.conta.right) << c.rasterizacao;
        EXPECT_EQ(r.bottom, c.conta.bottom) << c.rasterizacao;
        EXPECT_EQ(v.controlador(0).limites->right, c.largura_da_casca) << c.rasterizacao;
    }
    v.views.janela_movida(v.pai);
    EXPECT_EQ(v.controlador(0).avisos_de_posicao, 1);
    EXPECT_EQ(v.controlador(1).avisos_de_posicao, 1);
}

TEST(Webview2Proxy, DesafioDoProxyComparaHostEPorta) {
    EXPECT_EQ(servidor_proxy(std::string("--a --proxy-server=http://p:1 --b")), "http://p:1");
    EXPECT_FALSE(servidor_proxy(std::string("--proxy-server=")));
    EXPECT_FALSE(servidor_proxy(std::nullopt));
}

}  // namespace
}  // namespace miru::teste::webview2
