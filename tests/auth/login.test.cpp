// The login: the window's messages, the request body, the outcome table, the replies to the
// page, the switch to the shell and the credential files, through the application's set-up with
// the in-memory platform and a local backend.
#include "auth/login.h"

#include <regex>

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "apoio/apoio.h"
#include "apoio/tabela.h"
#include "apoio_rede/rede_de_teste.h"
#include "main/aplicacao.h"
#include "servicos/manifesto.h"
#include "plataforma/simulada/simulada.h"

namespace miru::auth {
namespace {

using json = nlohmann::json;
using plataforma::PlataformaSimulada;
using teste::ServidorDeTeste;

const std::string kPrefixo = "window.miruLoginResposta && window.miruLoginResposta(";
const std::string kOk = kPrefixo + "{ok:true})";
std::string mensagem_script(const std::string& texto) {
    return kPrefixo + "{ok:false,mensagem:" + json(texto).dump() + "})";
}

using teste::responde;

// The log of the login alone: the channel that a login starts writes its own lines.
std::string sem_canal(const std::string& log) {
    std::string saida;
    std::size_t inicio = 0;
    while (inicio < log.size()) {
        const std::size_t fim = log.find('\n', inicio);
        const std::string linha = log.substr(inicio, fim == std::string::npos ? std::string::npos : fim + 1 - inicio);
        if (!linha.starts_with("[miru][canal]")) saida += linha;
        if (fim == std::string::npos) break;
        inicio = fim + 1;
    }
    return saida;
}

std::string login(const json& dados) { return json{{"tipo", "miru:login"}, {"dados", dados}}.dump(); }

class Login : public ::testing::Test {
protected:
    Login() {
        ambiente.remover("MIRU_CLIENTE_TOKEN")
            .definir("MIRU_CLIENTE_API_URL", servidor.base())
            .definir("MIRU_CLIENTE_DOWNLOAD_URL", downloads.base())
            // the channel that a successful login starts finds nobody, on the loopback
            .definir("MIRU_CLIENTE_CANAL_URL", "ws://127.0.0.1:1/v1/canal-cliente")
            .definir("COMPUTERNAME", "  PC-01 ");
        plataforma.dados = pasta.caminho();
    }
    void SetUp() override { abrir(); }

    void abrir() {
        runtime.emplace(2);
        aplicacao.emplace(plataforma, *runtime, Embutidos{paginas.span(), icones.span()});
        aplicacao->instalar();
        ASSERT_TRUE(aplicacao->preparar().ok());
        pagina = plataforma.webview_simulada("login");
        ASSERT_TRUE(pagina);
    }
    std::filesystem::path pasta_do_app() const { return pasta.caminho() / std::string(manifesto::kIdDoApp); }
    std::filesystem::path arquivo(const char* nome) const { return pasta_do_app() / nome; }

    // Posts a message as the page and applies the outcome once the login task handed it over.
    void entrar(const std::string& mensagem, int respostas = 1) {
        pagina->postar(mensagem);
        ASSERT_TRUE(teste::aguardar([&] { return plataforma.tarefas_pendentes() >= static_cast<std::size_t>(respostas); }));
        plataforma.executar_fila();
    }
    const std::vector<std::string>& respostas() const { return pagina->scripts_executados(); }
    json corpo_recebido(std::size_t i = 0) { return json::parse(servidor.pedidos().at(i).corpo); }

    teste::PastaTemporaria pasta;
    teste::Ambiente ambiente;
    ServidorDeTeste servidor{responde(200, R"({"tokenCanal":"tok"})")};
    // The update task's first pass finds nothing to do and posts nothing to the UI thread.
    ServidorDeTeste downloads{responde(204, "")};
    teste::Tabela paginas{{{"/index.html", "entrada"}}};
    teste::Tabela icones{{{"/32x32.png", "\x89PNG"}}};
    PlataformaSimulada plataforma;
    std::optional<Aplicacao> aplicacao;
    std::shared_ptr<plataforma::WebviewSimulada> pagina;
    // One per application (its end stops the runtime for good); last, so it outlives it.
    std::optional<RuntimeAssincrono> runtime;

public:
    ~Login() override { aplicacao.reset(); }
};

TEST_F(Login, SucessoGuardaOTokenRespondeAbreACascaEFechaOLogin) {
    teste::escrever(arquivo("id-local"), "  id-fixo\n");
    servidor.trocar(responde(200, R"({"tokenCanal":" tok-1 ","outro":1})"));
    entrar(login({{"email", " a@b.c "}, {"senha", "s3nh@ \"x\"\\"}, {"manter", false}}));

    const auto pedidos = servidor.pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].alvo, "/v1/auth/login");
    // keys in byte order, no white space, texts untrimmed
    EXPECT_EQ(pedidos[0].corpo,
              R"({"dispositivoCanal":{"idLocal":"id-fixo","rotulo":"PC-01"},"email":" a@b.c ",)"
              R"("manterConectado":false,"senha":"s3nh@ \"x\"\\"})");

    EXPECT_EQ(respostas(), std::vector<std::string>{kOk});
    EXPECT_EQ(teste::ler(arquivo("token-canal")), " tok-1 ");  // exactly as given
#ifndef _WIN32  // Windows: the data folder's ACL (the user's profile) keeps others out
    struct stat st {};
    ASSERT_EQ(::stat(arquivo("token-canal").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
#endif
    EXPECT_TRUE(plataforma.janela("casca"));
    EXPECT_FALSE(plataforma.janela("login"));
    // the reply went out before the shell opened and the login window went away
    const auto& c = plataforma.chamadas;
    const auto pos = [&](const std::string& chamada) { return std::find(c.begin(), c.end(), chamada) - c.begin(); };
    EXPECT_LT(pos("executar_script login"), pos("criar_janela casca"));
    EXPECT_LT(pos("criar_janela casca"), pos("destruir janela login"));
}

TEST_F(Login, RespostasQueNaoTrazemToken) {
    struct Caso {
        int codigo;
        const char* corpo;
        std::string script;
    };
    const Caso casos[] = {
        {401, R"({"tokenCanal":"t"})", mensagem_script("E-mail ou senha invalidos.")},
        {423, "", mensagem_script("Conta bloqueada por tentativas. Aguarde e tente de novo.")},
        {201, R"({"tokenCanal":"t"})", mensagem_script("Nao foi possivel entrar. Tente de novo.")},
        {200, R"({"tokenCanal":"t","desafio":"codigo \"2FA\"\n"})",
         kPrefixo + R"({ok:false,desafio:"codigo \"2FA\"\n"}))"},
    };
    for (const auto& caso : casos) {
        servidor.trocar(responde(caso.codigo, caso.corpo));
        entrar(login({{"email", "a"}, {"senha", "b"}}));
        EXPECT_EQ(respostas().back(), caso.script) << caso.codigo;
    }
    EXPECT_EQ(respostas().size(), std::size(casos));
    // failures and challenges leave the window open and store nothing
    EXPECT_TRUE(plataforma.janela("login"));
    EXPECT_FALSE(plataforma.janela("casca"));
    EXPECT_FALSE(std::filesystem::exists(arquivo("token-canal")));
}

TEST_F(Login, FalhaDeRedeVaiParaOLogEAPaginaRecebeUmaMensagem) {
    asio::io_context contexto;
    std::uint16_t porta;
    {
        asio::ip::tcp::acceptor a(contexto, {asio::ip::make_address("127.0.0.1"), 0});
        porta = a.local_endpoint().port();
    }
    ambiente.definir("MIRU_CLIENTE_API_URL", "http://127.0.0.1:" + std::to_string(porta));
    aplicacao.reset();
    plataforma.janela("login")->destruir();
    abrir();  // the base address is read at set-up
    testing::internal::CaptureStderr();
    entrar(login({}));
    EXPECT_EQ(sem_canal(testing::internal::GetCapturedStderr()),
              "[miru][auth] falha de rede no login: Connection refused\n");
    EXPECT_EQ(respostas(), std::vector<std::string>{mensagem_script(
                               "Nao foi possivel falar com o servidor. Confira a conexao e tente de novo.")});
}

TEST_F(Login, MensagensIgnoradas) {
    const std::string mensagens[] = {
        R"({"tipo":"miru:Login","dados":{}})",
        R"({"tipo":"miru:login ","dados":{}})",
        R"({"tipo":"miru-login"})",
        R"({"dados":{"email":"a"}})",
        R"({"tipo":1})",
        R"(["miru:login"])",
        R"("miru:login")",
        "miru:login",
        "",
    };
    for (const auto& m : mensagens) pagina->postar(m);
    EXPECT_EQ(plataforma.tarefas_pendentes(), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(plataforma.tarefas_pendentes(), 0u);
    EXPECT_TRUE(servidor.pedidos().empty());
    EXPECT_TRUE(respostas().empty());
    // no device id is made for a message that is not a login
    EXPECT_FALSE(std::filesystem::exists(arquivo("id-local")));
}

TEST_F(Login, ValoresPadraoDoCorpo) {
    ambiente.definir("COMPUTERNAME", " \t ");
    servidor.trocar(responde(401, "{}"));
    entrar(R"({"tipo":"miru:login"})");
    entrar(login({{"email", 5}, {"senha", nullptr}, {"manter", "false"}}));
    entrar(R"({"tipo":"miru:login","dados":"x"})");
    ambiente.remover("COMPUTERNAME");
    entrar(login({{"manter", true}}));
    for (std::size_t i = 0; i < 4; ++i) {
        const json corpo = corpo_recebido(i);
        EXPECT_EQ(corpo["email"], "") << i;
        EXPECT_EQ(corpo["senha"], "") << i;
        EXPECT_EQ(corpo["manterConectado"], true) << i;
        EXPECT_EQ(corpo["dispositivoCanal"]["rotulo"], "Maquina da vendedora") << i;
    }
}

TEST_F(Login, IdLocalCriadoUmaVezEReusado) {
    teste::escrever(arquivo("id-local"), " \n\t");  // blank: replaced
    servidor.trocar(responde(401, "{}"));
    entrar(login({}));
    entrar(login({}));
    const std::string id = corpo_recebido(0)["dispositivoCanal"]["idLocal"];
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    EXPECT_EQ(corpo_recebido(1)["dispositivoCanal"]["idLocal"], id);
    EXPECT_EQ(teste::ler(arquivo("id-local")), id);
#ifndef _WIN32  // Windows: the data folder's ACL (the user's profile) keeps others out
    struct stat st {};
    ASSERT_EQ(::stat(arquivo("id-local").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600);
#endif

    // an id that is not UTF-8 is replaced as well
    teste::escrever(arquivo("id-local"), "\xff\xfe");
    entrar(login({}));
    EXPECT_NE(corpo_recebido(2)["dispositivoCanal"]["idLocal"], id);
    EXPECT_EQ(teste::ler(arquivo("id-local")), corpo_recebido(2)["dispositivoCanal"]["idLocal"]);
}

// Storage failures reach the log, never the page: the login still succeeds for this process.
TEST_F(Login, FalhasAoGuardar) {
    teste::escrever(pasta_do_app(), "um arquivo onde deveria haver uma pasta");
    testing::internal::CaptureStderr();
    entrar(login({}));
    EXPECT_EQ(sem_canal(testing::internal::GetCapturedStderr()),
              "[miru][auth] falha ao guardar o id-local; usando um volatil nesta sessao\n"
              "[miru][auth] falha ao guardar o token do canal\n");
    EXPECT_EQ(respostas(), std::vector<std::string>{kOk});
    EXPECT_TRUE(plataforma.janela("casca"));
}

TEST_F(Login, SemPastaDeDados) {
    plataforma.dados.reset();
    aplicacao.reset();
    plataforma.janela("login")->destruir();
    abrir();
    testing::internal::CaptureStderr();
    entrar(login({}));
    EXPECT_EQ(sem_canal(testing::internal::GetCapturedStderr()),
              "[miru][auth] sem pasta de dados do app; token nao foi guardado\n");
    EXPECT_EQ(respostas(), std::vector<std::string>{kOk});
    EXPECT_TRUE(plataforma.janela("casca"));
    EXPECT_FALSE(std::filesystem::exists(pasta_do_app()));
}

TEST_F(Login, FalhaAoAbrirACascaAindaFechaOLogin) {
    plataforma.falha_ao_criar_janela = "sem janela";
    testing::internal::CaptureStderr();
    entrar(login({}));
    EXPECT_EQ(sem_canal(testing::internal::GetCapturedStderr()),
              "[miru] falha ao abrir a casca apos o login: sem janela\n");
    EXPECT_EQ(teste::ler(arquivo("token-canal")), "tok");
    EXPECT_EQ(respostas(), std::vector<std::string>{kOk});
    EXPECT_FALSE(plataforma.janela("login"));
    EXPECT_EQ(plataforma.codigo_de_saida, 0);  // no window left: the process ends
}

// Two logins posted before the first answer: the first token opens the shell; the second answer
// must not open a second shell (and channel) nor replace the token the channel runs with.
TEST_F(Login, SegundoTokenNaoAbreOutraCasca) {
    servidor.trocar(responde(200, R"({"tokenCanal":"tok-a"})"));
    pagina->postar(login({}));
    ASSERT_TRUE(teste::aguardar([&] { return plataforma.tarefas_pendentes() == 1; }));
    servidor.trocar(responde(200, R"({"tokenCanal":"tok-b"})"));
    entrar(login({}), 2);
    EXPECT_EQ(std::count(plataforma.chamadas.begin(), plataforma.chamadas.end(), "criar_janela casca"), 1);
    EXPECT_EQ(teste::ler(arquivo("token-canal")), "tok-a");
    EXPECT_EQ(respostas(), std::vector<std::string>{kOk});
}

// Once the event loop is gone, an answer that arrives is dropped.
TEST_F(Login, RespostaDepoisDoFimDoLacoEDescartada) {
    plataforma.encerrar_fila();
    pagina->postar(login({}));
    ASSERT_TRUE(teste::aguardar([&] { return servidor.pedidos().size() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(plataforma.executar_fila(), 0);
    EXPECT_TRUE(respostas().empty());
    EXPECT_FALSE(std::filesystem::exists(arquivo("token-canal")));
}

TEST(InterpretarResposta, TabelaDeDesfechos) {
    using T = ResultadoLogin::Tipo;
    struct Caso {
        int codigo;
        json corpo;
        ResultadoLogin esperado;
    };
    const std::string canal = "O canal nao esta habilitado no servidor.";
    const Caso casos[] = {
        {200, {{"tokenCanal", "t"}}, {T::tokenCanal, "t"}},
        {200, {{"tokenCanal", ""}}, {T::tokenCanal, ""}},  // an empty string is still a string
        {200, {{"desafio", "d"}, {"tokenCanal", "t"}}, {T::desafio, "d"}},
        {200, {{"desafio", 1}, {"tokenCanal", "t"}}, {T::tokenCanal, "t"}},
        {200, {{"tokenCanal", 5}}, {T::mensagem, canal}},
        {200, nullptr, {T::mensagem, canal}},
        {200, json::array({"tokenCanal"}), {T::mensagem, canal}},
        {200, {{"dados", {{"tokenCanal", "t"}}}}, {T::mensagem, canal}},
        {401, {{"tokenCanal", "t"}}, {T::mensagem, "E-mail ou senha invalidos."}},
        {423, nullptr, {T::mensagem, "Conta bloqueada por tentativas. Aguarde e tente de novo."}},
        {201, {{"tokenCanal", "t"}}, {T::mensagem, "Nao foi possivel entrar. Tente de novo."}},
        {500, nullptr, {T::mensagem, "Nao foi possivel entrar. Tente de novo."}},
        {0, nullptr, {T::mensagem, "Nao foi possivel entrar. Tente de novo."}},
    };
    for (const auto& caso : casos) {
        RespostaBackend r{static_cast<std::uint16_t>(caso.codigo), caso.corpo};
        EXPECT_EQ(interpretar_resposta(r), caso.esperado) << caso.codigo << " " << caso.corpo.dump();
    }
}

// The text reaches the page exactly: the literal is JSON, so it reads back to the same string.
TEST(ScriptDeResposta, TextoEscapado) {
    const std::string texto = "aspas \" barra \\ nova\nlinha \t\x01\x1f </script> \xC3\xA9 \xE2\x80\xA8 fim";
    const std::string s = script_de_resposta({ResultadoLogin::Tipo::mensagem, texto});
    const std::string inicio = kPrefixo + "{ok:false,mensagem:";
    ASSERT_TRUE(s.starts_with(inicio)) << s;
    ASSERT_TRUE(s.ends_with("})")) << s;
    const std::string literal = s.substr(inicio.size(), s.size() - inicio.size() - 2);
    EXPECT_EQ(literal, R"("aspas \" barra \\ nova\nlinha \t\u0001\u001f </script> )"
                       "\xC3\xA9 \xE2\x80\xA8 fim\"");
    EXPECT_EQ(json::parse(literal), texto);
    EXPECT_EQ(script_de_resposta({ResultadoLogin::Tipo::desafio, "x"}), kPrefixo + R"({ok:false,desafio:"x"}))");
    EXPECT_EQ(script_de_resposta({ResultadoLogin::Tipo::tokenCanal, "segredo"}), kOk);
}

}  // namespace
}  // namespace miru::auth
