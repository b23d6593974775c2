#include "canal/roteamento.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "canal/mensagens.h"
#include "comum/log.h"
#include "plataforma/simulada/simulada.h"

namespace miru::canal {
namespace {

using plataforma::PlataformaSimulada;
using plataforma::WebviewSimulada;

// Account pages over the in-memory platform: a registry of webviews keyed by account id,
// "open the tab" creating and wiring the account's webview on the UI thread (wiring connects
// the page's messages to the channel's page-message handling), and scripts run by account id.
class Contas : public ::testing::Test {
protected:
    // The window has to exist before ligar can create webviews in it. EXPECT is used because the
    // ASSERT macros return from the function, which a constructor does not allow.
    Contas() { EXPECT_TRUE(plataforma.criar_janela({"casca", "MIRU", 1280, 800, 0, 0}).ok()); }

    OperacoesDeRoteamento operacoes() {
        OperacoesDeRoteamento o{
            .abrir_aba = [this](const std::string& conta) -> Resultado<void> {
                aberturas.push_back(conta);
                if (falha_ao_abrir) return erro(*falha_ao_abrir);
                plataforma.no_fio_da_ui([this, conta] { ligar(conta); });
                return sucesso();
            },
            .executar_na_conta = [this](const std::string& conta, const std::string& script) {
                auto it = webviews.find(conta);
                if (it == webviews.end()) {
                    registrar("[miru] ExecuteScript sem webview da conta " + conta + "; chamada ignorada");
                    return;
                }
                it->second->executar_script(script);
            },
            .no_fio_da_ui = [this](std::function<void()> t) { return plataforma.no_fio_da_ui(std::move(t)); },
        };
        // The wrapper as a call, as the accounts shell runs it (the page then runs the call
        // written out as a script, as a backend without arguments as data does).
        if (por_chamada)
            o.executar_comando = [this](const std::string& conta, const std::string&,
                                        const plataforma::ChamadaNaPagina& chamada) {
                if (auto it = webviews.find(conta); it != webviews.end()) it->second->chamar(chamada);
            };
        return o;
    }

    // Tests call this directly when the tab should already be open; abrir_aba reaches it through
    // the UI queue instead.
    void ligar(const std::string& conta) {
        if (webviews.count(conta)) return;  // an open tab only becomes the active one
        plataforma::OpcoesWebview opcoes;
        opcoes.rotulo = conta;
        opcoes.url = "https://web.whatsapp.com/";
        ASSERT_TRUE(plataforma.criar_webview("casca", opcoes).ok());
        auto wv = plataforma.webview_simulada(conta);
        ASSERT_TRUE(wv->ao_receber_mensagem([this, conta](const std::string& m) {
                          tratar_mensagem_da_pagina(alcas, conta, m);
                      }).ok());
        // Reached only if creation and handler registration both succeeded, because a failed
        // ASSERT returns from this function early.
        webviews[conta] = wv;
    }

    void rotear(const std::string& texto) { rotear_comando(texto, operacoes()); }

    // Empties the queue as it reads, so a second call returns only texts added since the first.
    std::vector<std::string> fila() {
        std::vector<std::string> saida;
        while (auto t = alcas.fila_de_saida->tirar()) saida.push_back(*t);
        return saida;
    }

    // Asks the platform rather than the fixture's map, and gives an empty list for an account
    // without a webview, so callers can count without checking first.
    std::vector<std::string> scripts(const std::string& conta) {
        auto wv = plataforma.webview_simulada(conta);
        return wv ? wv->scripts_executados() : std::vector<std::string>{};
    }

    teste::CapturaDeLog log;
    PlataformaSimulada plataforma;
    AlcasDoCanal alcas = AlcasDoCanal::criar();
    std::map<std::string, std::shared_ptr<WebviewSimulada>> webviews;
    std::optional<std::string> falha_ao_abrir;
    std::vector<std::string> aberturas;
    bool por_chamada = false;
};

TEST(Script, PecaPorPeca) {
    // The dispatcher call sits inside a then callback, so a synchronous throw becomes a rejection
    // and is answered by the same catch as a rejected promise.
    EXPECT_EQ(montar_script("id-1", "statusSessao", json::object()),
              "(function(){var id=\"id-1\";Promise.resolve().then(function(){return "
              "window.miruCanal.despachar(\"statusSessao\",{});}).then(function(r){"
              "window.chrome.webview.postMessage(JSON.stringify({tipo:'miru:canal-resposta',dados:{id:id,"
              "resultado:(r===undefined?null:r)}}));}).catch(function(e){window.chrome.webview.postMessage("
              "JSON.stringify({tipo:'miru:canal-resposta',dados:{id:id,resultado:{ok:false,erro:{codigo:"
              "'DESCONHECIDO',detalhe:String(e)}}}}));});})()");
    // The id a"b\c has to come out as the literal "a\"b\\c"; unescaped, its quote would end the
    // string early.
    EXPECT_TRUE(montar_script("a\"b\\c", "m", json::object()).starts_with(R"((function(){var id="a\"b\\c";)"));
    // The keys go in as z, a and come out as a, z because the JSON library keeps object keys
    // sorted; the null value is kept.
    EXPECT_NE(montar_script("x", "m", json::parse(R"({"z":null,"a":[1]})")).find(R"(despachar("m",{"a":[1],"z":null});)"),
              std::string::npos);
}

TEST_F(Contas, ValidacaoDoComando) {
    ligar("c1");
    plataforma.executar_fila();
    struct Caso {
        const char* texto;
        bool roteado;
        // Null means that the case must log nothing at all.
        const char* log = nullptr;
    };
    // Fields are judged by presence and type, not content: an empty comandoId, an empty metodo and
    // a numeric carga are accepted, while a numeric comandoId or a null metodo is not. A contaId
    // that is missing or not a string is logged when comandoId and metodo are present.
    const Caso casos[] = {
        {"nao e json", false},
        {"[]", false},
        {R"("comando")", false},
        {R"({"comandoId":"1","contaId":"c1","metodo":"statusSessao"})", false},
        {R"({"tipo":"resposta","comandoId":"1","contaId":"c1","metodo":"statusSessao"})", false},
        {R"({"tipo":"comando","contaId":"c1","metodo":"statusSessao"})", false},
        {R"({"tipo":"comando","comandoId":1,"contaId":"c1","metodo":"statusSessao"})", false},
        {R"({"tipo":"comando","comandoId":"1","contaId":"c1"})", false},
        {R"({"tipo":"comando","comandoId":"1","contaId":"c1","metodo":null})", false},
        {R"({"tipo":"comando","metodo":"statusSessao"})", false},  // no comandoId: silent, even without contaId
        {R"({"tipo":"comando","comandoId":"1","metodo":"statusSessao"})", false,
         "[miru][canal] comando statusSessao sem contaId; ignorado"},
        {R"({"tipo":"comando","comandoId":"1","contaId":7,"metodo":"enviarTexto"})", false,
         "[miru][canal] comando enviarTexto sem contaId; ignorado"},
        {R"({"tipo":"comando","comandoId":"1","contaId":"c1","metodo":"statusSessao"})", true},
        {R"({"tipo":"comando","comandoId":"","contaId":"c1","metodo":"","carga":5,"extra":1})", true},
    };
    for (const auto& c : casos) {
        const auto antes = log.linhas().size();
        // The webview and the log are shared by all the cases, so each one is measured as a
        // difference from these counts.
        const auto scripts_antes = scripts("c1").size();
        rotear(c.texto);
        plataforma.executar_fila();
        EXPECT_EQ(scripts("c1").size() - scripts_antes, c.roteado ? 1u : 0u) << c.texto;
        auto novas = log.linhas();
        novas.erase(novas.begin(), novas.begin() + static_cast<long>(antes));
        if (c.log) EXPECT_EQ(novas, std::vector<std::string>{c.log}) << c.texto;
        else EXPECT_TRUE(novas.empty()) << c.texto;
    }
    // No case uses abrirSessao, so even the routed ones must leave the tabs alone.
    EXPECT_TRUE(aberturas.empty());
}

// The script as the page runs it: each one in a fresh page context under Node, with a dispatcher
// that behaves as asked; what the page posts comes back through the account's page messages.
std::vector<std::vector<std::string>> rodar_nas_paginas(
    const std::vector<std::pair<std::string, std::string>>& scripts_e_despachantes) {
    teste::PastaTemporaria pasta;
    // Each script gets its own context with window as the only supplied global, and its posts are
    // collected under the case's index. The output is written from a timer because promise
    // callbacks run before timers; written directly, it would miss the replies.
    teste::escrever(pasta / "paginas.js", R"JS(
const vm = require('vm');
const casos = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));
const postados = casos.map(() => []);
casos.forEach(([script, despachante], i) => {
  const janela = { chrome: { webview: { postMessage: (s) => postados[i].push(s) } } };
  const comportamentos = {
    eco: (metodo, carga) => Promise.resolve({ metodo, carga }),
    indefinido: () => undefined,
    lanca: () => { throw new Error('quebrou'); },
    rejeita: () => Promise.reject(new Error('recusado')),
  };
  if (despachante !== 'ausente') janela.miruCanal = { despachar: comportamentos[despachante] };
  vm.runInNewContext(script, { window: janela });
});
setTimeout(() => process.stdout.write(JSON.stringify(postados)), 0);
)JS");
    // Starting from an array matters: pushing two strings then appends a two-element array, which
    // the page runner unpacks as script and dispatcher.
    json casos = json::array();
    for (const auto& [s, d] : scripts_e_despachantes) casos.push_back({s, d});
    teste::escrever(pasta / "casos.json", casos.dump());
    const std::string comando = "node " + (pasta / "paginas.js").string() + " " +
                                (pasta / "casos.json").string() + " > " + (pasta / "saida.json").string();
    // An empty result stands for a failed run; the caller detects it by comparing sizes.
    if (std::system(comando.c_str()) != 0) return {};
    return json::parse(teste::ler(pasta / "saida.json")).get<std::vector<std::vector<std::string>>>();
}

TEST_F(Contas, DoComandoARespostaPelaPagina) {
#ifdef _WIN32
    GTEST_SKIP() << "as paginas rodam no Node.js da maquina de build Linux; este caso roda la";
#endif
    ligar("c1");
    plataforma.executar_fila();
    struct Caso {
        std::string comando;
        std::string despachante;
        std::string resposta;
    };
    const std::vector<Caso> casos = {
        {R"({"tipo":"comando","comandoId":"a\"b\\c'd</script>\u2028","contaId":"c1","metodo":"enviar\"Texto\\","carga":{"texto":"olá \"x\"","destino":"+5511"}})",
         "eco",
         R"({"comandoId":"a\"b\\c'd</script>)" "\u2028" R"(","resultado":{"carga":{"destino":"+5511","texto":"olá \"x\""},"metodo":"enviar\"Texto\\"},"tipo":"resposta"})"},
        {R"({"tipo":"comando","comandoId":"nulo","contaId":"c1","metodo":"statusSessao","carga":null})", "eco",
         R"({"comandoId":"nulo","resultado":{"carga":null,"metodo":"statusSessao"},"tipo":"resposta"})"},
        {R"({"tipo":"comando","comandoId":"sem","contaId":"c1","metodo":"statusSessao"})", "eco",
         R"({"comandoId":"sem","resultado":{"carga":{},"metodo":"statusSessao"},"tipo":"resposta"})"},
        {R"({"tipo":"comando","comandoId":"u","contaId":"c1","metodo":"fecharSessao","carga":{}})", "indefinido",
         R"({"comandoId":"u","resultado":null,"tipo":"resposta"})"},
        {R"({"tipo":"comando","comandoId":"l","contaId":"c1","metodo":"fecharSessao"})", "lanca",
         R"({"comandoId":"l","resultado":{"erro":{"codigo":"DESCONHECIDO","detalhe":"Error: quebrou"},"ok":false},"tipo":"resposta"})"},
        {R"({"tipo":"comando","comandoId":"r","contaId":"c1","metodo":"fecharSessao"})", "rejeita",
         R"({"comandoId":"r","resultado":{"erro":{"codigo":"DESCONHECIDO","detalhe":"Error: recusado"},"ok":false},"tipo":"resposta"})"},
    };
  for (const bool chamada : {false, true}) {
    SCOPED_TRACE(chamada ? "como chamada" : "como script");
    por_chamada = chamada;
    std::vector<std::pair<std::string, std::string>> paginas;
    const std::size_t antes = scripts("c1").size();
    for (const auto& c : casos) {
        rotear(c.comando);
        plataforma.executar_fila();
        ASSERT_EQ(scripts("c1").size(), antes + paginas.size() + 1) << c.comando;
        paginas.emplace_back(scripts("c1").back(), c.despachante);
    }
    // A page whose dispatcher is not defined yet.
    rotear(R"({"tipo":"comando","comandoId":"cedo","contaId":"c1","metodo":"statusSessao"})");
    plataforma.executar_fila();
    paginas.emplace_back(scripts("c1").back(), "ausente");

    auto postados = rodar_nas_paginas(paginas);
    ASSERT_EQ(postados.size(), paginas.size()) << "node did not run the pages";
    for (const auto& mensagens : postados) {
        ASSERT_EQ(mensagens.size(), 1u);
        webviews["c1"]->postar(mensagens[0]);
    }
    auto respostas = fila();
    ASSERT_EQ(respostas.size(), casos.size() + 1);
    for (std::size_t i = 0; i < casos.size(); ++i) EXPECT_EQ(respostas[i], casos[i].resposta);
    auto cedo = json::parse(respostas.back());
    EXPECT_EQ(cedo["comandoId"], "cedo");
    EXPECT_EQ(cedo["resultado"]["ok"], false);
    EXPECT_EQ(cedo["resultado"]["erro"]["codigo"], "DESCONHECIDO");
    EXPECT_TRUE(cedo["resultado"]["erro"]["detalhe"].get<std::string>().starts_with("TypeError"))
        << cedo.dump();
  }
}

TEST_F(Contas, AbrirSessaoAbreAAbaAntesDoScript) {
    rotear(R"({"tipo":"comando","comandoId":"1","contaId":"nova","metodo":"abrirSessao"})");
    EXPECT_EQ(aberturas, std::vector<std::string>{"nova"});
    // The order is what makes the first command work: if the script task ran first, it would find
    // no webview and be dropped with a log line.
    EXPECT_EQ(plataforma.tarefas_pendentes(), 2u) << "the wiring, then the script";
    plataforma.executar_fila();
    EXPECT_EQ(scripts("nova").size(), 1u);

    rotear(R"({"tipo":"comando","comandoId":"2","contaId":"nova","metodo":"abrirSessao"})");
    plataforma.executar_fila();
    // The opening is requested again for an account that is already open; ligar then returns
    // early, so the same webview receives the second script.
    EXPECT_EQ(aberturas, (std::vector<std::string>{"nova", "nova"}));
    EXPECT_EQ(scripts("nova").size(), 2u);
    EXPECT_TRUE(log.comecando_com("[miru]").empty());
}

TEST_F(Contas, ComandoSemWebviewNaoTemResposta) {
    struct Caso {
        const char* metodo;
        std::optional<std::string> falha_ao_abrir;
        std::vector<std::string> log;
    };
    const Caso casos[] = {
        {"enviarTexto", std::nullopt, {"[miru] ExecuteScript sem webview da conta sem-aba; chamada ignorada"}},
        {"abrirSessao", "janela da casca ausente",
         {"[miru][canal] falha ao abrir a aba de sem-aba: janela da casca ausente",
          "[miru] ExecuteScript sem webview da conta sem-aba; chamada ignorada"}},
    };
    for (const auto& c : casos) {
        // A capture per case keeps the first case's lines out of the second comparison.
        teste::CapturaDeLog so_este;
        // With a failure set, the script is still scheduled after the opening error, hence two log
        // lines for abrirSessao and one for enviarTexto.
        falha_ao_abrir = c.falha_ao_abrir;
        rotear(std::string(R"({"tipo":"comando","comandoId":"1","contaId":"sem-aba","metodo":")") + c.metodo + "\"}");
        plataforma.executar_fila();
        EXPECT_EQ(so_este.linhas(), c.log) << c.metodo;
        EXPECT_FALSE(plataforma.webview("sem-aba"));
        // Replies come from the page, so a command that reaches no page puts nothing in the queue.
        EXPECT_TRUE(fila().empty());
    }
}

TEST_F(Contas, FioDaUiQueNaoAceitaMais) {
    ligar("c1");
    // The webview was wired directly, without the queue, so the empty script list below comes from
    // the refused task and not from a missing page.
    plataforma.encerrar_fila();
    rotear(R"({"tipo":"comando","comandoId":"1","contaId":"c1","metodo":"statusSessao"})");
    EXPECT_EQ(log.linhas(), std::vector<std::string>{"[miru][canal] nao consegui agendar comando no fio principal"});
    EXPECT_TRUE(scripts("c1").empty());
}

TEST_F(Contas, RoteamentoLigadoDepois) {
    Roteamento rotas;
    rotas.rotear(R"({"tipo":"comando","comandoId":"1","contaId":"c1","metodo":"abrirSessao"})");
    // Before ligar both steps fail in turn: opening the tab reports its error, then scheduling the
    // script is refused.
    EXPECT_EQ(log.linhas(), (std::vector<std::string>{
                                "[miru][canal] falha ao abrir a aba de c1: abas indisponiveis",
                                "[miru][canal] nao consegui agendar comando no fio principal"}));
    rotas.ligar(operacoes());
    rotas.rotear(R"({"tipo":"comando","comandoId":"2","contaId":"c1","metodo":"abrirSessao"})");
    plataforma.executar_fila();
    // One script, not two: the command routed before ligar is not kept and replayed.
    EXPECT_EQ(scripts("c1").size(), 1u);
    // Still the two lines from before, so the second command logged nothing.
    EXPECT_EQ(log.linhas().size(), 2u);
}

}  // namespace
}  // namespace miru::canal
