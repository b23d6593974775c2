// The update task end to end: a local HTTPS manifest server, keys and signatures made at test
// time (by the tests' signer, and by the real minisign tool where it runs), the in-memory platform
// observing installs and notices, and a clock that the test moves.
#include "atualizacao/tarefa.h"

#include <cstdio>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <sodium.h>

#include "apoio/apoio.h"
#include "assinador_minisign.h"
#include "atualizacao/minisign.h"
#include "apoio_rede/rede_de_teste.h"
#include "comum/runtime.h"
#include "plataforma/simulada/simulada.h"

namespace miru::atualizacao {
namespace {

using json = nlohmann::json;
using plataforma::PlataformaSimulada;
using teste::RespostaDeTeste;

using teste_minisign::base64;

// Returns zero when the command succeeded; callers compare with zero alone, as other values depend
// on the system. The output is discarded to keep the tools' messages out of the test log.
int rodar(const std::string& comando) { return std::system((comando + " >/dev/null 2>&1").c_str()); }

// The trusted comment a release carries (tools/lancamento/assinar-pacote writes it).
std::string comentario(const std::string& versao, const std::string& plataforma = "linux-x86_64") {
    // The client reads the version and the platform back from this text, so its shape is a
    // contract: comentario("0.2.0") gives "miru-cliente versao=0.2.0 plataforma=linux-x86_64".
    return "miru-cliente versao=" + versao + " plataforma=" + plataforma;
}

// The release key of these tests.
class ChavesMinisign {
public:
    // The whole text of the key file is encoded once more, comment line included, which is the
    // form the task's configuration takes.
    std::string publica_base64() const { return base64(assinador.arquivo_da_chave()); }
    // Base64 of the .minisig text, as the update manifest carries it.
    std::string assinar(const std::string& dados, const std::string& comentario_confiavel = comentario("0.2.0"),
                        bool legado = false) const {
        // `legado` picks the older signature format, marked "Ed", which signs the file itself; the
        // default "ED" signs a hash of it.
        return base64(assinador.assinar(dados, comentario_confiavel, legado));
    }

private:
    teste_minisign::Assinador assinador;
};

// The waits of the task: each one is recorded and holds the task until the test lets it go;
// letting it go moves the clock by the waited time.
class RelogioDeTeste final : public Relogio {
public:
    // The timer is set to a moment that never arrives, so nothing but the cancel posted by
    // avancar() ends the wait. The requested duration is recorded, not slept.
    asio::awaitable<void> esperar(std::chrono::seconds duracao) override {
        asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::steady_clock::time_point::max());
        {
            // The duration and the timer are published under one lock: a test that sees the new
            // entry in esperas() can call avancar() at once and find the timer there. The block
            // ends before the co_await, so the mutex is not held while the coroutine is suspended.
            std::lock_guard g(trava_);
            esperas_.push_back(duracao);
            pendente_ = &timer;
        }
        // Cancelling completes the wait with an error. It is caught in this variable, as otherwise
        // co_await would throw and the task would take the end of its wait for a failure.
        boost::system::error_code ignorado;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignorado));
    }
    // Needs a task that is already waiting, so tests first wait for esperas() to reach the
    // expected size. The ASSERT leaves this method alone; the calling test goes on.
    void avancar() {
        std::lock_guard g(trava_);
        ASSERT_TRUE(pendente_);
        // The clock moves by the latest wait: from 0, a wait of 14400 s brings it to 14400.
        agora_ += esperas_.back();
        // A timer must not be used from two threads at once, so the cancel is posted to the
        // executor where the coroutine uses it. The pointer is captured by value because the
        // member is cleared on the next line.
        asio::post(pendente_->get_executor(), [t = pendente_] { t->cancel(); });
        // The timer lives in the coroutine's frame and is gone once the wait ends. Clearing the
        // pointer makes a second call before the next wait fail instead of touching a dead timer.
        pendente_ = nullptr;
    }
    // Returns a copy taken under the lock, since the task may add a wait while the test reads.
    std::vector<std::chrono::seconds> esperas() {
        std::lock_guard g(trava_);
        return esperas_;
    }
    std::chrono::seconds agora() {
        std::lock_guard g(trava_);
        return agora_;
    }

private:
    std::mutex trava_;
    std::vector<std::chrono::seconds> esperas_;
    asio::steady_timer* pendente_ = nullptr;
    std::chrono::seconds agora_{0};
};

// 3007 bytes: 4 of header, 3000 of filler and 3 at the end. The first literal is split because the
// E of "ELF" is a hexadecimal digit and would be read as part of the \x escape.
const std::string kPacote = std::string("\x7f" "ELF") + std::string(3000, '\x01') + "fim";

// Holds one whole world for the task: a local HTTPS server answering through servir(), the keys
// that sign its package, the simulated platform and the movable clock. A test changes the fields
// that shape the answers, runs a pass with primeira_passagem() or passagem_de_novo(), then reads
// the installs, the notices, the log and the requests. The server's handler uses the fixture from
// another thread, which is why `trava` exists.
class Atualizacao : public ::testing::Test {
public:  // the case tables change the fixture
    Atualizacao() {
        // The client finds its trusted roots through this variable, so the test's own authority
        // makes the local server acceptable. ServidorNaoConfiavelFalha points it at another
        // authority to see the refusal.
        ambiente.definir("SSL_CERT_FILE", teste::gravar(pasta.caminho(), "ca.pem", ca.certificado_pem()).string());
        ambiente.definir("MIRU_CLIENTE_DOWNLOAD_URL", servidor.base("localhost"));
        // The default scene is a good update: 0.2.0 is published and correctly signed while the
        // configuration says that 0.1.0 is running.
        publicar("0.2.0", chaves.assinar(kPacote));
    }
    // The runtime goes first, while the task, the platform and the server that its work refers to
    // still exist.
    ~Atualizacao() override { runtime.reset(); }

    // The manifest served at /latest.json, for this build's target.
    void publicar(const std::string& versao, const std::string& assinatura, const std::string& caminho = "/pacote") {
        // Takes no lock itself: a caller must hold `trava` if a request could be served meanwhile.
        // The nested braces become the JSON object, with linux-x86_64 as its one platform.
        manifesto = {{"version", versao},
                     {"notes", "notas"},
                     {"pub_date", "2024-05-01T12:00:00Z"},
                     {"platforms",
                      {{"linux-x86_64", {{"url", servidor.base("localhost") + caminho}, {"signature", assinatura}}}}}};
    }
    // Runs on the server's side for each request, unless a test swaps the handler with trocar().
    RespostaDeTeste servir(const teste::PedidoRecebido& pedido) {
        std::lock_guard g(trava);
        // Matched by its ending because some tests put a path in the base address, as in
        // /canal/latest.json.
        if (pedido.alvo.ends_with("/latest.json")) {
            // Notes the test clock's time of the request, which later proves when a pass began.
            // The clock takes its own lock while `trava` is held, so code holding the clock's lock
            // must not ask for this one.
            momentos.push_back(relogio->agora());
            if (resposta_do_manifesto) return *resposta_do_manifesto;
            return teste::resposta_http(200, manifesto.dump());
        }
        if (pedido.alvo == "/pacote") {
            auto r = teste::resposta_http(200, pacote, "application/octet-stream");
            r.pedaco = pedaco_do_pacote;
            r.pausa = pausa_do_pacote;
            if (pacote_para_no_meio) {
                // Drops the last 1503 of the package's 3007 bytes after the response was composed,
                // so the client is left expecting more than it gets.
                r.bytes.resize(r.bytes.size() - pacote.size() / 2);
                // The server then goes quiet instead of ending the response, so the client has to
                // give up by its own limit.
                r.fim = RespostaDeTeste::Fim::calar_depois;
            }
            return r;
        }
        return teste::resposta_http(404, "nao ha");
    }
    // The target is fixed to linux-x86_64, matching publicar(), so these tests behave alike on
    // other systems. The clock and the limits are taken as they are at this moment: later changes
    // to the fixture's fields do not reach a task already built.
    Configuracao configuracao(const std::string& chave) {
        Configuracao c{"0.1.0", chave, "linux-x86_64", relogio};
        c.limites_do_pacote = limites_do_pacote;
        return c;
    }
    std::size_t pedidos_do_pacote() {
        std::size_t n = 0;
        // The comparison adds 0 or 1. The path must match exactly, so /pacote-real and /sumiu are
        // not counted.
        for (const auto& p : servidor.pedidos()) n += p.alvo == "/pacote";
        return n;
    }
    // Starts the task and waits for the end of its first pass (its wait for the next one).
    void primeira_passagem(const std::string& chave) {
        // Replaces any earlier task. The clock must be a fresh one, since the wait below expects
        // exactly one recorded entry; a clock that already had some would end it early or let it
        // time out.
        atualizador.emplace(plataforma, configuracao(chave));
        atualizador->iniciar(runtime->contexto());
        ASSERT_TRUE(teste::aguardar([&] { return relogio->esperas().size() == 1; }));
        // The task hands its notices to the platform's queue, and they show up in `notificacoes`
        // once the queue is run here, on the test's thread.
        plataforma.executar_fila();
    }
    // A new task from scratch (a new clock), its first pass, and what it logged.
    void passagem_de_novo() {
        plataforma.notificacoes.clear();
        // Must come before primeira_passagem(), which builds the configuration from this pointer.
        // The old task shares ownership of the old clock, so that one stays alive for as long as
        // it is needed.
        relogio = std::make_shared<RelogioDeTeste>();
        // Capturing starts before the old task is destroyed, so anything it logged on its way out
        // would show up in `log` and fail the exact comparison.
        testing::internal::CaptureStderr();
        atualizador.reset();
        primeira_passagem(chaves.publica_base64());
        log = testing::internal::GetCapturedStderr();
    }
    std::vector<PlataformaSimulada::Notificacao> avisos() { return plataforma.notificacoes; }
    std::size_t instaladas() {
        // Installs are recorded from the task's side, on another thread, hence the platform's own
        // lock.
        std::lock_guard g(plataforma.trava_instalacoes);
        return plataforma.instalacoes.size();
    }
    // Expects `log` to be filled in by the caller first. It pins the split between the two
    // audiences: the notice has the same general words whatever went wrong, and the precise reason
    // goes to the log. Comparing the whole log also proves that nothing else was written.
    void espera_falha(const std::string& erro) {
        SCOPED_TRACE(erro);
        ASSERT_EQ(avisos().size(), 1u);
        EXPECT_EQ(avisos()[0].titulo, "Nao foi possivel atualizar");
        EXPECT_EQ(avisos()[0].corpo, "Vamos tentar de novo mais tarde.");
        EXPECT_EQ(log, "[miru][atualizacao] falhou: " + erro + "\n");
        EXPECT_EQ(instaladas(), 0u);
    }

    teste::PastaTemporaria pasta;
    teste::Ambiente ambiente;
    teste::AutoridadeDeTeste ca;
    ChavesMinisign chaves;
    // Guards what servir() shares with the test's thread, such as the manifest and the recorded
    // times.
    std::mutex trava;
    json manifesto;
    std::string pacote = kPacote;
    std::size_t pedaco_do_pacote = 0;
    std::chrono::milliseconds pausa_do_pacote{0};
    bool pacote_para_no_meio = false;
    LimitesDoPedido limites_do_pacote = kLimitesDoPacote;
    // When set, it is sent instead of the manifest, for bad statuses and bodies that are not JSON.
    std::optional<RespostaDeTeste> resposta_do_manifesto;
    // The test clock's reading at each manifest request handled by servir().
    std::vector<std::chrono::seconds> momentos;
    std::shared_ptr<RelogioDeTeste> relogio = std::make_shared<RelogioDeTeste>();
    // Declared after the authority that issues its certificate and after the fields its handler
    // reads, since members are built in this order. The certificate names localhost alone, so
    // addresses must be built with base("localhost").
    teste::ServidorDeTeste servidor{[this](const teste::PedidoRecebido& p) { return servir(p); },
                                    ca.emitir({"localhost"})};
    PlataformaSimulada plataforma;
    std::optional<Atualizador> atualizador;
    std::string log;
    // Declared last, so it is built after everything its work refers to.
    std::optional<RuntimeAssincrono> runtime{std::in_place, 2};
};

TEST_F(Atualizacao, PacoteBemAssinadoEInstalado) {
    for (const bool legado : {false, true}) {
        SCOPED_TRACE(legado ? "Ed" : "ED");
        publicar("0.2.0", chaves.assinar(kPacote, comentario("0.2.0"), legado));
        // A platform per format, so that each round can expect exactly one install.
        PlataformaSimulada p;
        Atualizador a(p, configuracao(chaves.publica_base64()));
        testing::internal::CaptureStderr();
        a.iniciar(runtime->contexto());
        // Both rounds share the fixture's clock, so the waits add up: one after the first format,
        // two after the second.
        ASSERT_TRUE(teste::aguardar([&] { return relogio->esperas().size() == (legado ? 2u : 1u); }));
        // A successful update writes nothing to the log.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        p.executar_fila();
        ASSERT_EQ(p.instalacoes.size(), 1u);
        EXPECT_EQ(p.instalacoes[0].versao, "0.2.0");
        EXPECT_EQ(p.instalacoes[0].bytes, kPacote);
        ASSERT_EQ(p.notificacoes.size(), 1u);
        EXPECT_EQ(p.notificacoes[0].titulo, "MIRU atualizado");
        EXPECT_EQ(p.notificacoes[0].corpo, "A versao 0.2.0 sera usada no proximo inicio.");
    }
    const auto pedidos = servidor.pedidos();
    // Two requests per round, manifest then package, for two rounds.
    ASSERT_EQ(pedidos.size(), 4u);
    EXPECT_EQ(pedidos[0].alvo, "/latest.json");
    EXPECT_EQ(pedidos[0].cabecalhos.at("accept"), "application/json");
    EXPECT_EQ(pedidos[1].alvo, "/pacote");
    EXPECT_EQ(pedidos[1].cabecalhos.at("accept"), "application/octet-stream");
    EXPECT_EQ(relogio->esperas()[0], std::chrono::seconds(14400));
}

TEST_F(Atualizacao, NadaSeInstalaSemAAssinaturaDaNossaChave) {
    ChavesMinisign outra;
    const std::string boa = chaves.assinar(kPacote);
    std::string comentario_trocado;
    {
        // The trusted comment is edited after signing (the file signature alone still holds).
        std::string texto;
        // Decoded data is shorter than its base64 text, so a buffer of the encoded size is enough;
        // `n` receives the real length.
        std::vector<unsigned char> bin(boa.size());
        std::size_t n = 0;
        sodium_base642bin(bin.data(), bin.size(), boa.data(), boa.size(), nullptr, &n, nullptr,
                          sodium_base64_VARIANT_ORIGINAL);
        texto.assign(bin.begin(), bin.begin() + static_cast<long>(n));
        const auto p = texto.find("versao=0.2.0");
        ASSERT_NE(p, std::string::npos);
        // The 12 characters of "versao=0.2.0" are swapped for others of the same length, leaving
        // the rest of the signature file untouched.
        texto.replace(p, 12, "versao=0.3.0");
        comentario_trocado = base64(texto);
    }
    struct Caso {
        const char* nome;
        std::string assinatura;
        std::string pacote;
        std::string erro;
    };
    // Each entry breaks one link and expects its own message. The edited comment claims 0.3.0
    // while the manifest announces 0.2.0, yet the error is about the comment's signature: its text
    // is not believed until that has been verified.
    const Caso casos[] = {
        {"outra chave", outra.assinar(kPacote), kPacote, "o pacote foi assinado com outra chave"},
        {"pacote alterado", boa, kPacote + "!", "a assinatura do pacote nao confere"},
        {"comentario confiavel alterado", comentario_trocado, kPacote,
         "o comentario confiavel da assinatura nao confere"},
        {"assinatura truncada", boa.substr(0, boa.size() / 2), kPacote, "assinatura minisign invalida"},
        {"assinatura vazia", "", kPacote, "assinatura minisign invalida"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        publicar("0.2.0", caso.assinatura);
        pacote = caso.pacote;
        PlataformaSimulada p;
        Atualizador a(p, configuracao(chaves.publica_base64()));
        testing::internal::CaptureStderr();
        // The clock is shared by all cases, so the end of this pass is one wait more than were
        // there before the start. It has to be read before iniciar(), or the new wait might
        // already be counted.
        const auto antes = relogio->esperas().size();
        a.iniciar(runtime->contexto());
        ASSERT_TRUE(teste::aguardar([&] { return relogio->esperas().size() == antes + 1; }));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "[miru][atualizacao] falhou: " + caso.erro + "\n");
        p.executar_fila();
        EXPECT_TRUE(p.instalacoes.empty());
        ASSERT_EQ(p.notificacoes.size(), 1u);
        EXPECT_EQ(p.notificacoes[0].titulo, "Nao foi possivel atualizar");
        EXPECT_EQ(p.notificacoes[0].corpo, "Vamos tentar de novo mais tarde.");
    }
}

TEST_F(Atualizacao, FalhasDoManifestoEDoDownload) {
    struct Caso {
        const char* nome;
        // Receives the fixture and breaks one thing in the good scene that the loop has just
        // restored.
        std::function<void(Atualizacao&)> preparar;
        std::string erro;
    };
    // The failures cover the whole path, from the address to the install. In "base sem esquema"
    // the trailing slash is removed before /latest.json is joined, as the quoted address shows; in
    // "instalacao recusada" the platform's own reason reaches the log unchanged.
    const Caso casos[] = {
        {"download 404", [](Atualizacao& t) { t.publicar("0.2.0", t.chaves.assinar(kPacote), "/sumiu"); },
         "Download request failed with status: 404"},
        {"manifesto 500",
         [](Atualizacao& t) { t.resposta_do_manifesto = teste::resposta_http(500, "{}"); },
         "o manifesto de atualizacao respondeu com o status 500"},
        {"manifesto que nao e JSON",
         [](Atualizacao& t) { t.resposta_do_manifesto = teste::resposta_http(200, "<html>"); },
         "manifesto de atualizacao ilegivel: nao e um objeto JSON"},
        {"sem pacote para este alvo",
         [](Atualizacao& t) { t.manifesto["platforms"].erase("linux-x86_64"); },
         "o manifesto de atualizacao nao tem pacote para linux-x86_64"},
        {"sem url", [](Atualizacao& t) { t.manifesto["platforms"]["linux-x86_64"].erase("url"); },
         "the `url` field was not set on the updater response"},
        {"sem signature", [](Atualizacao& t) { t.manifesto["platforms"]["linux-x86_64"].erase("signature"); },
         "the `signature` field was not set on the updater response"},
        {"base sem esquema",
         [](Atualizacao& t) { t.ambiente.definir("MIRU_CLIENTE_DOWNLOAD_URL", "downloads.exemplo.com/"); },
         "endereco invalido: \"downloads.exemplo.com/latest.json\""},
        {"instalacao recusada", [](Atualizacao& t) { t.plataforma.falha_ao_instalar = "disco cheio"; },
         "disco cheio"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Everything a previous case may have changed is put back first, so the cases do not
        // depend on their order.
        publicar("0.2.0", chaves.assinar(kPacote));
        resposta_do_manifesto.reset();
        plataforma.falha_ao_instalar.reset();
        ambiente.definir("MIRU_CLIENTE_DOWNLOAD_URL", servidor.base("localhost"));
        plataforma.notificacoes.clear();
        // Runs before the task is built, since that starts the pass at once.
        caso.preparar(*this);
        relogio = std::make_shared<RelogioDeTeste>();
        testing::internal::CaptureStderr();
        atualizador.reset();
        primeira_passagem(chaves.publica_base64());
        log = testing::internal::GetCapturedStderr();
        espera_falha(caso.erro);
    }
}

TEST_F(Atualizacao, SemNovidadeNadaEMostradoNemRegistrado) {
    struct Caso {
        const char* nome;
        std::function<void(Atualizacao&)> preparar;
    };
    // Most of these carry "nem olhada" where a signature belongs. Had the client tried to read it,
    // the pass would have logged a failure, so the empty log shows that the version comparison
    // came first.
    const Caso casos[] = {
        {"mesma versao", [](Atualizacao& t) { t.publicar("0.1.0", t.chaves.assinar(kPacote)); }},
        {"versao anterior", [](Atualizacao& t) { t.publicar("0.0.9", "nem olhada"); }},
        {"pre-lancamento da atual", [](Atualizacao& t) { t.publicar("0.1.0-rc.1", "nem olhada"); }},
        {"mesma versao com outro build", [](Atualizacao& t) { t.publicar("0.1.0+7", "nem olhada"); }},
        {"204", [](Atualizacao& t) { t.resposta_do_manifesto = RespostaDeTeste{"HTTP/1.1 204 No Content\r\n\r\n"}; }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        resposta_do_manifesto.reset();
        caso.preparar(*this);
        relogio = std::make_shared<RelogioDeTeste>();
        testing::internal::CaptureStderr();
        atualizador.reset();
        primeira_passagem(chaves.publica_base64());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(avisos().empty());
        EXPECT_EQ(instaladas(), 0u);
        // Finding nothing new leads to the same four-hour wait as an install does.
        EXPECT_EQ(relogio->esperas(), std::vector<std::chrono::seconds>{std::chrono::seconds(14400)});
    }
}

// The second pass starts 14400 s after the first ended, and not before; the endpoint is read
// again for it.
TEST_F(Atualizacao, SegundaPassagemQuatroHorasDepois) {
    publicar("0.1.0", "nem olhada");
    // Both trailing slashes must go: the request is expected at /canal/latest.json.
    ambiente.definir("MIRU_CLIENTE_DOWNLOAD_URL", servidor.base("localhost") + "/canal//");
    primeira_passagem(chaves.publica_base64());
    // Gives a task that wrongly skipped its wait time to make a second request, which the next
    // line would then count.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(servidor.pedidos().size(), 1u);  // held by the wait

    // Changed while the task is held in its wait, so the second request reaches /outro only if the
    // variable is read anew for that pass.
    ambiente.definir("MIRU_CLIENTE_DOWNLOAD_URL", servidor.base("localhost") + "/outro/");
    relogio->avancar();
    ASSERT_TRUE(teste::aguardar([&] { return relogio->esperas().size() == 2; }));
    const auto pedidos = servidor.pedidos();
    ASSERT_EQ(pedidos.size(), 2u);
    EXPECT_EQ(pedidos[0].alvo, "/canal/latest.json");
    EXPECT_EQ(pedidos[1].alvo, "/outro/latest.json");
    std::lock_guard g(trava);
    EXPECT_EQ(momentos, (std::vector<std::chrono::seconds>{std::chrono::seconds(0), std::chrono::seconds(14400)}));
}

// An update installed does not stop the task, but the version it installed is not fetched or
// installed again in this process; a newer one published later is.
TEST_F(Atualizacao, DepoisDeInstalarSoUmaVersaoMaisNova) {
    primeira_passagem(chaves.publica_base64());
    // The configuration still says 0.1.0 and the manifest still offers 0.2.0, so comparing those
    // two alone would install it again. The task has to remember what it installed.
    relogio->avancar();
    ASSERT_TRUE(teste::aguardar([&] { return relogio->esperas().size() == 2; }));
    plataforma.executar_fila();
    EXPECT_EQ(instaladas(), 1u);
    EXPECT_EQ(avisos().size(), 1u);
    EXPECT_EQ(pedidos_do_pacote(), 1u);

    {
        // The task is running and the server may answer at any time, so the manifest is swapped
        // under the lock that servir() takes. The comment has to say 0.3.0 too, or the package
        // would be refused as being of another version.
        std::lock_guard g(trava);
        publicar("0.3.0", chaves.assinar(kPacote, comentario("0.3.0")));
    }
    relogio->avancar();
    ASSERT_TRUE(teste::aguardar([&] { return relogio->esperas().size() == 3; }));
    plataforma.executar_fila();
    ASSERT_EQ(instaladas(), 2u);
    EXPECT_EQ(plataforma.instalacoes[1].versao, "0.3.0");
    EXPECT_EQ(pedidos_do_pacote(), 2u);
}

// What is installed is what the signature says, never what the manifest claims; and nothing is
// downloaded for a package that would be refused.
TEST_F(Atualizacao, OComentarioAssinadoDecideAntesDoDownload) {
    struct Caso {
        const char* nome;
        std::string versao_do_manifesto;
        std::string comentario_confiavel;
        std::string erro;
    };
    // These signatures are all genuine; what is wrong is what the signed comment says. A version
    // given twice is refused even when both agree, so there is no question of which one counts.
    const Caso casos[] = {
        {"manifesto que promete 99.0.0 sobre um pacote antigo", "99.0.0", comentario("0.0.5"),
         "o pacote assinado e da versao 0.0.5, nao da 99.0.0 anunciada"},
        {"pacote de outra plataforma", "0.2.0", comentario("0.2.0", "windows-x86_64"),
         "o pacote assinado e para windows-x86_64, nao para linux-x86_64"},
        {"comentario sem versao", "0.2.0", "miru-cliente plataforma=linux-x86_64",
         "o comentario confiavel da assinatura nao diz a versao e a plataforma do pacote"},
        {"comentario padrao do minisign", "0.2.0", "timestamp:1700000000\tfile:pacote\thashed",
         "o comentario confiavel da assinatura nao diz a versao e a plataforma do pacote"},
        {"versao repetida", "0.2.0", comentario("0.2.0") + " versao=0.2.0",
         "o comentario confiavel da assinatura nao diz a versao e a plataforma do pacote"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        publicar(caso.versao_do_manifesto, chaves.assinar(kPacote, caso.comentario_confiavel));
        passagem_de_novo();
        espera_falha(caso.erro);
        // The count runs over all the cases so far, so a single download in any of them would
        // show.
        EXPECT_EQ(pedidos_do_pacote(), 0u);
    }
}

// A client that cannot install (a build tree, a copied binary) says it once, downloads nothing,
// and stays quiet at the next passes.
TEST_F(Atualizacao, SemComoInstalarDizUmaVezSo) {
    plataforma.instalacao_impossivel = "este cliente nao e o do pacote";
    passagem_de_novo();
    EXPECT_EQ(log, "[miru][atualizacao] a versao 0.2.0 nao sera instalada: este cliente nao e o do pacote\n");
    ASSERT_EQ(avisos().size(), 1u);
    EXPECT_EQ(avisos()[0].titulo, "MIRU 0.2.0 disponivel");
    EXPECT_EQ(avisos()[0].corpo, "Este MIRU se atualiza so pelo pacote instalado no computador.");
    plataforma.notificacoes.clear();
    testing::internal::CaptureStderr();
    relogio->avancar();
    // The new clock already had the first pass's wait, so two entries mean that the second pass
    // has ended.
    ASSERT_TRUE(teste::aguardar([&] { return relogio->esperas().size() == 2; }));
    plataforma.executar_fila();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(avisos().empty());
    EXPECT_EQ(pedidos_do_pacote(), 0u);
    EXPECT_EQ(instaladas(), 0u);
}

// Where the system asks its administrator, the verified package waits for the seller: the notice
// offers it, her click runs the step off the UI thread, and its outcome is told. A step that did
// not install leaves the version to be offered again at the next pass.
TEST_F(Atualizacao, PacoteQueEsperaAVendedora) {
    struct Caso {
        const char* nome;
        std::optional<std::string> falha;
        std::string titulo;
        std::string corpo;
        // Counts how often the platform was given the package after two passes: 1 when the step
        // installed it, 2 when it failed and the version was taken up again.
        std::size_t instaladas_na_passagem_seguinte;
    };
    const Caso casos[] = {
        {"instalado", std::nullopt, "MIRU atualizado", "A versao 0.2.0 sera usada no proximo inicio.", 1},
        {"sem permissao", "Sem permissao para instalar: peca a quem administra este computador.",
         "Nao foi possivel instalar o MIRU 0.2.0", "Sem permissao para instalar: peca a quem administra este computador.", 2},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        plataforma.instalacoes.clear();
        std::atomic<int> passos{0};
        std::atomic<bool> no_fio_da_ui{false};
        // The test's thread stands for the UI thread, as it is the one that runs the queue and
        // clicks.
        const auto fio_da_ui = std::this_thread::get_id();
        // Makes the platform answer with a step still to be run, instead of an install already
        // done. The reason for failure is copied into both lambdas because the step is called
        // later, after this one has returned.
        plataforma.instalar_com = [&, falha = caso.falha](const plataforma::PacoteDeAtualizacao&) {
            return Resultado<plataforma::PassoDaVendedora>([&, falha]() -> Resultado<void> {
                ++passos;
                no_fio_da_ui = std::this_thread::get_id() == fio_da_ui;
                if (falha) return erro(*falha);
                return sucesso();
            });
        };
        passagem_de_novo();
        EXPECT_EQ(log, "");
        ASSERT_EQ(avisos().size(), 1u);
        EXPECT_EQ(avisos()[0].titulo, "MIRU 0.2.0 pronta para instalar");
        EXPECT_EQ(avisos()[0].corpo, "Clique para instalar; o sistema pede a senha de quem administra este computador.");
        EXPECT_EQ(passos, 0) << "nothing runs before the click";
        ASSERT_TRUE(avisos()[0].ao_clicar);
        // Copied out, since avisos() returns a temporary list.
        const auto clicar = avisos()[0].ao_clicar;
        testing::internal::CaptureStderr();
        clicar();
        clicar();  // a second click while the first runs starts nothing
        // The step runs on another thread and its outcome comes back through the queue, so the
        // queue has to be run again at each check until the second notice appears.
        ASSERT_TRUE(teste::aguardar([&] {
            plataforma.executar_fila();
            return avisos().size() == 2;
        }));
        const auto registrado = testing::internal::GetCapturedStderr();
        EXPECT_EQ(passos, 1);
        EXPECT_FALSE(no_fio_da_ui);
        EXPECT_EQ(avisos()[1].titulo, caso.titulo);
        EXPECT_EQ(avisos()[1].corpo, caso.corpo);
        // A refused step is logged with its reason, which here is also the body of the notice,
        // unlike the general words of other failures.
        EXPECT_EQ(registrado, caso.falha ? "[miru][atualizacao] falhou: " + *caso.falha + "\n" : "");
        // Four hours later: the same version again only when it was not installed.
        relogio->avancar();
        ASSERT_TRUE(teste::aguardar([&] { return relogio->esperas().size() == 2; }));
        EXPECT_EQ(instaladas(), caso.instaladas_na_passagem_seguinte);
    }
}

// The package may take as long as the line needs while bytes keep coming; a server that stops
// sending mid-way ends the pass once it has been silent for the limit.
TEST_F(Atualizacao, DownloadLimitadoPeloSilencio) {
    // Each pause of 150 ms is a quarter of this limit, so the slow download passes if the limit
    // restarts with the bytes received, and fails if it measures the whole transfer. It must be
    // set before the task is built.
    limites_do_pacote.silencio = std::chrono::milliseconds(600);
    pedaco_do_pacote = 300;
    pausa_do_pacote = std::chrono::milliseconds(150);  // about 1.6 s in all, far above the limit
    primeira_passagem(chaves.publica_base64());
    ASSERT_EQ(instaladas(), 1u);
    EXPECT_EQ(plataforma.instalacoes[0].bytes, kPacote);

    pedaco_do_pacote = 0;
    pacote_para_no_meio = true;
    {
        // Emptied so that espera_falha() can expect no install at all from the second pass.
        std::lock_guard g(plataforma.trava_instalacoes);
        plataforma.instalacoes.clear();
    }
    passagem_de_novo();
    espera_falha("tempo esgotado esperando o servidor");
}

// The release tools (bash, minisign) run on the Linux build machine, never beside a Windows program.
#ifdef _WIN32
#define SO_ONDE_HA_FERRAMENTAS_DE_LANCAMENTO() \
    GTEST_SKIP() << "minisign e assinar-pacote rodam na maquina de build Linux; este caso roda la"
#else
// Does nothing here, while the Windows form skips the test and returns from it; that is why it
// stands first in the tests that use it.
#define SO_ONDE_HA_FERRAMENTAS_DE_LANCAMENTO() (void)0
#endif

// A key pair made by the real tool, unencrypted: `nome`.pub and `nome`.sec in `pasta`.
int gerar_chaves_reais(const std::filesystem::path& pasta, const std::string& nome) {
    // -W leaves the secret key without a password, so the tool does not stop to ask for one, and
    // -f lets it overwrite existing files. Returns zero on success.
    return rodar("minisign -G -W -f -p '" + (pasta / (nome + ".pub")).string() + "' -s '" +
                 (pasta / (nome + ".sec")).string() + "'");
}

// The real tool and the tests' signer agree both ways: what minisign signs the client accepts,
// and what the signer writes minisign accepts (so the other tests' signatures are real ones).
TEST_F(Atualizacao, MinisignReal) {
    SO_ONDE_HA_FERRAMENTAS_DE_LANCAMENTO();
    const auto arquivo = pasta / "pacote";
    teste::escrever(arquivo, kPacote);
    ASSERT_EQ(gerar_chaves_reais(pasta.caminho(), "real"), 0);
    for (const bool legado : {false, true}) {
        SCOPED_TRACE(legado ? "Ed" : "ED");
        ASSERT_EQ(rodar("minisign -S " + std::string(legado ? "-l " : "") + "-s '" + (pasta / "real.sec").string() +
                        "' -m '" + arquivo.string() + "' -x '" + (pasta / "real.minisig").string() + "' -t '" +
                        comentario("0.2.0") + "'"),
                  0);
        // Both files are encoded whole, as the configuration and the manifest carry them, so the
        // client's own reading functions are what is tested.
        auto chave = ler_chave_publica(base64(teste::ler(pasta / "real.pub")));
        auto assinatura = ler_assinatura(base64(teste::ler(pasta / "real.minisig")));
        ASSERT_TRUE(chave && assinatura);
        // The default format signs a hash of the file and the legacy one the file itself; the
        // reader has to tell them apart, or the check would run over the wrong data.
        EXPECT_EQ(assinatura->pre_hash, !legado);
        EXPECT_TRUE(verificar_comentario(*chave, *assinatura));
        EXPECT_TRUE(verificar_arquivo(*chave, *assinatura, kPacote));
        EXPECT_FALSE(verificar_arquivo(*chave, *assinatura, kPacote + "!"));

        const teste_minisign::Assinador nosso;
        teste::escrever(pasta / "nosso.minisig", nosso.assinar(kPacote, comentario("0.2.0"), legado));
        const auto minisign_aceita = [&](const std::string& dados) {
            // The tool checks a file, so the data replaces the package on disk.
            teste::escrever(arquivo, dados);
            return rodar("minisign -V -P '" + nosso.linha_da_chave() + "' -m '" + arquivo.string() + "' -x '" +
                         (pasta / "nosso.minisig").string() + "'") == 0;
        };
        EXPECT_TRUE(minisign_aceita(kPacote));
        EXPECT_FALSE(minisign_aceita(kPacote + "!"));
        // The last check left the altered bytes in the file. Without this, the next round would
        // sign those, and the check against kPacote would fail.
        teste::escrever(arquivo, kPacote);
    }
}

// The release tool's own output: the manifest and signature it writes are what the client takes.
TEST_F(Atualizacao, FerramentaDeLancamento) {
    SO_ONDE_HA_FERRAMENTAS_DE_LANCAMENTO();
    // The tool is found from the repository's root: MIRU_RAIZ when it is set, else the current
    // directory.
    const std::string raiz = std::getenv("MIRU_RAIZ") ? std::getenv("MIRU_RAIZ") : ".";
    ASSERT_EQ(gerar_chaves_reais(pasta.caminho(), "lancamento"), 0);
    const auto manifesto_gerado = pasta / "latest.json";
    const auto arquivo = pasta / "miru-cliente_0.2.0_amd64.deb";
    teste::escrever(arquivo, kPacote);
    // Each call signs the same file and writes its platform into the same manifest, so the calls
    // below build on one another.
    const auto assinar = [&](const std::string& versao, const std::string& plataforma_do_pacote) {
        return rodar("'" + raiz + "/tools/lancamento/assinar-pacote' -s '" + (pasta / "lancamento.sec").string() + "' -v " +
                     versao + " -p " + plataforma_do_pacote + " -u '" + servidor.base("localhost") +
                     "/pacote' -n notas -m '" + manifesto_gerado.string() + "' '" + arquivo.string() + "'");
    };
    ASSERT_EQ(assinar("0.2.0", "windows-x86_64"), 0);
    ASSERT_EQ(assinar("0.2.0", "linux-x86_64"), 0);
    // The manifest already holds 0.2.0 from the calls above, which is what makes this one fail;
    // run first, it would not be the same test.
    EXPECT_NE(assinar("0.3.0", "linux-x86_64"), 0) << "one manifest, one version";
    EXPECT_NE(assinar("0.2", "linux-x86_64"), 0);
    EXPECT_NE(assinar("0.2.0", "linux"), 0);
    {
        std::lock_guard g(trava);
        manifesto = json::parse(teste::ler(manifesto_gerado));
    }
    // Two successful calls, two entries: the second added to the manifest instead of replacing it,
    // and the refused ones left no platform behind.
    EXPECT_EQ(manifesto["platforms"].size(), 2u);
    primeira_passagem(base64(teste::ler(pasta / "lancamento.pub")));
    ASSERT_EQ(instaladas(), 1u);
    EXPECT_EQ(plataforma.instalacoes[0].versao, "0.2.0");
}

TEST_F(Atualizacao, RedirecionamentosSeguidosELimitados) {
    // Replaces servir() altogether. The manifest moves by an absolute path and the package by a
    // relative one: "pacote-real" against /pacote gives /pacote-real.
    servidor.trocar([this](const teste::PedidoRecebido& p) {
        if (p.alvo == "/latest.json") return RespostaDeTeste{"HTTP/1.1 302 Found\r\nLocation: /v2/latest.json\r\nContent-Length: 0\r\n\r\n"};
        if (p.alvo == "/v2/latest.json") return teste::resposta_http(200, manifesto.dump());
        if (p.alvo == "/pacote") return RespostaDeTeste{"HTTP/1.1 307 X\r\nLocation: pacote-real\r\nContent-Length: 0\r\n\r\n"};
        if (p.alvo == "/pacote-real") return teste::resposta_http(200, pacote, "application/octet-stream");
        return teste::resposta_http(404, "");
    });
    primeira_passagem(chaves.publica_base64());
    EXPECT_EQ(instaladas(), 1u);

    // Every address now redirects to itself, so only a limit on the number of hops can end the
    // pass.
    servidor.trocar([](const teste::PedidoRecebido& p) {
        return RespostaDeTeste{"HTTP/1.1 301 X\r\nLocation: " + p.alvo + "\r\nContent-Length: 0\r\n\r\n"};
    });
    plataforma.notificacoes.clear();
    testing::internal::CaptureStderr();
    relogio->avancar();
    ASSERT_TRUE(teste::aguardar([&] { return relogio->esperas().size() == 2; }));
    log = testing::internal::GetCapturedStderr();
    plataforma.executar_fila();
    EXPECT_EQ(avisos().size(), 1u);
    // The message names the address where the chain began, not the hop where it stopped.
    EXPECT_EQ(log, "[miru][atualizacao] falhou: redirecionamentos demais a partir de " + servidor.base("localhost") +
                       "/latest.json\n");
}

// The manifest comes only over TLS with a certificate of a trusted root.
TEST_F(Atualizacao, ServidorNaoConfiavelFalha) {
    teste::AutoridadeDeTeste outra("Outra CA");
    // The server's certificate comes from `ca`, so trusting another authority alone leaves it
    // without a known issuer. This has to be in place before the first connection.
    ambiente.definir("SSL_CERT_FILE", teste::gravar(pasta.caminho(), "outra.pem", outra.certificado_pem()).string());
    testing::internal::CaptureStderr();
    primeira_passagem(chaves.publica_base64());
    log = testing::internal::GetCapturedStderr();
    // The words after the log's prefix are the TLS library's own, so a change in that library's
    // wording would show up here.
    espera_falha("certificate verify failed: unable to get local issuer certificate");
}

}  // namespace
}  // namespace miru::atualizacao
