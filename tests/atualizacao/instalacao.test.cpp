// The Linux install step: the verified Debian package is kept for the seller, and her click runs
// the system's prompt (pkexec, here the test's own on PATH) on apt-get install of that file. End
// to end: a release published by the backend's stand-in reaches the prompt only when signed.
#include "atualizacao/instalacao.h"

#include <atomic>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "apoio/apoio.h"
#include "apoio_rede/rede_de_teste.h"
#include "assinador_minisign.h"
#include "atualizacao/tarefa.h"
#include "backend-dev/backend.h"
#include "backend-dev/servidor.h"
#include "comum/runtime.h"
#include "plataforma/simulada/simulada.h"

namespace miru::atualizacao {
namespace {

// The ar magic and a first member, debian-binary, with its four bytes "2.0\n": enough to pass
// conferir_formato_linux, though nothing could install it.
const std::string kDeb = std::string("!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n2.0\n") + "resto";

// Returns the nine permission bits alone. If stat fails, the zeroed struct gives 0 and the EXPECT
// names the path.
unsigned modo(const std::filesystem::path& caminho) {
    struct stat st {};
    EXPECT_EQ(::stat(caminho.c_str(), &st), 0) << caminho;
    return st.st_mode & 0777;
}

// The system's prompt as the test's own program on PATH: it writes its arguments, one a line, to
// `argumentos` and ends with the code in `codigo`.
class PkexecDeTeste {
public:
    PkexecDeTeste() {
        // The script reads the exit code when it runs, so terminar_com can change the answer
        // between calls. Each call overwrites the argument file, so chamada() shows the last one
        // only. The line it echoes is what the tests later look for in the apt-get log.
        teste::escrever(pasta / "bin" / "pkexec",
                        "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argumentos().string() + "'\necho saida do apt\n"
                        "exit $(cat '" + (pasta / "codigo").string() + "')\n");
        // The file is written without an execute bit, and a search of PATH would pass over it.
        std::filesystem::permissions(pasta / "bin" / "pkexec", std::filesystem::perms::owner_all);
        terminar_com(0);
        // Put first, so this pkexec wins over an installed one. The old PATH stays behind it
        // because the script needs cat.
        ambiente.definir("PATH", (pasta / "bin").string() + ":" + std::getenv("PATH"));
    }
    void terminar_com(int codigo) { teste::escrever(pasta / "codigo", std::to_string(codigo)); }
    std::filesystem::path argumentos() const { return pasta / "argumentos"; }
    // The argument file exists only once the script has run, so it doubles as proof of a call. A
    // test that repeats its steps has to remove it first.
    bool chamado() const { return std::filesystem::exists(argumentos()); }
    std::string chamada() const { return teste::ler(argumentos()); }
    std::string caminho() const { return (pasta / "bin").string() + ":" + std::getenv("PATH"); }

    // Declared before ambiente and so destroyed after it: PATH is restored before the folder it
    // points to disappears.
    teste::PastaTemporaria pasta;
    teste::Ambiente ambiente;
};

// One line for each argument: the program pkexec is to run, its options, then the package path,
// which must arrive whole as a single argument.
std::string chamada_esperada(const std::filesystem::path& pacote) {
    return std::string(kAptGet) + "\ninstall\n--yes\n" + pacote.string() + "\n";
}

TEST(InstalacaoLinux, SoUmPacoteDebianEAceito) {
    EXPECT_TRUE(conferir_formato_linux(kDeb).ok());
    // The first literal is split because a hex escape would otherwise take the "E" as another
    // digit. The last sample has the same ar magic as kDeb but a different member name, so the
    // magic alone must not be enough.
    for (const std::string& outro : {std::string("\x7f" "ELF") + "appimage", std::string("MZ\x90"), std::string(),
                                    std::string("!<arch>\nrpm")}) {
        auto r = conferir_formato_linux(outro);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.erro(), "o pacote de atualizacao nao e um pacote Debian");
    }
}

TEST(InstalacaoLinux, SoOClienteDoPacoteSeAtualiza) {
    PkexecDeTeste pkexec;
    const std::filesystem::path do_pacote(kExecutavelDoPacote);
    struct Caso {
        const char* nome;
        std::filesystem::path executavel;
        std::string caminho;
        std::optional<std::string> erro;
    };
    // Linux adds " (deleted)" to the path of a running program whose file was replaced, and such a
    // client must still count as the package's own. In the last case PATH ends in two empty
    // entries, which must not make pkexec appear found.
    const Caso casos[] = {
        {"o do pacote", do_pacote, pkexec.caminho(), std::nullopt},
        {"o do pacote, ja substituido por uma atualizacao", do_pacote.string() + " (deleted)", pkexec.caminho(),
         std::nullopt},
        {"arvore de build", "/home/vera/miru/build/miru-cliente", pkexec.caminho(),
         "este cliente (/home/vera/miru/build/miru-cliente) nao e o do pacote miru-cliente: ele se atualiza so pelo pacote"},
        {"copia do binario", "/usr/local/bin/miru-cliente", pkexec.caminho(),
         "este cliente (/usr/local/bin/miru-cliente) nao e o do pacote miru-cliente: ele se atualiza so pelo pacote"},
        {"sem pkexec", do_pacote, "/nao/existe::",
         "sem o pkexec este computador nao pede a autorizacao para instalar; peca a quem administra este computador "
         "para instalar o pkexec ou as atualizacoes do pacote miru-cliente"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto r = pode_instalar_pacote(caso.executavel, do_pacote, caso.caminho);
        EXPECT_EQ(r.ok(), !caso.erro);
        if (caso.erro && !r.ok()) {
            EXPECT_EQ(r.erro(), *caso.erro);
        }
    }
}

TEST(InstalacaoLinux, OPacoteEsperaSoParaOUsuario) {
    teste::PastaTemporaria dados;
    const auto pasta = dados / "atualizacao";
    auto guardado = guardar_pacote(pasta, "0.2.0", kDeb);
    ASSERT_TRUE(guardado.ok()) << guardado.erro();
    EXPECT_EQ(*guardado, pasta / "miru-cliente_0.2.0.deb");
    EXPECT_EQ(teste::ler(*guardado), kDeb);
    EXPECT_EQ(modo(pasta), 0700u);
    EXPECT_EQ(modo(*guardado), 0600u);
    // A later pass replaces it whole; a folder left open by someone is closed again.
    ::chmod(pasta.c_str(), 0755);
    // The added "2" makes the content differ, so the read below shows a replacement and not the
    // old file left in place.
    ASSERT_TRUE(guardar_pacote(pasta, "0.2.0", kDeb + "2").ok());
    EXPECT_EQ(teste::ler(*guardado), kDeb + "2");
    EXPECT_EQ(modo(pasta), 0700u);
    // A single entry shows that replacing the package left no second copy or temporary file
    // behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pasta), {}), 1);
    // The version becomes part of the file name, so one with path separators, an empty one and one
    // starting with a dot are refused.
    for (const char* versao : {"../../fora", "", ".oculto"}) EXPECT_FALSE(guardar_pacote(pasta, versao, kDeb).ok()) << versao;
}

// What the prompt's end means, in the seller's words.
TEST(InstalacaoLinux, OPromptDoSistemaEOQueEleResponde) {
    PkexecDeTeste pkexec;
    teste::PastaTemporaria dados;
    struct Caso {
        int codigo;
        std::optional<std::string> erro;  // {} : installed
    };
    const auto log = (dados / "atualizacao" / "apt-get.log").string();
    // 126 and 127 are pkexec's own answers, for a dismissed dialog and a missing authorisation.
    // Another code, such as 100, comes from the program it ran, so that message points to the log.
    const Caso casos[] = {
        {0, std::nullopt},
        {126, "A instalacao foi cancelada; a versao 0.2.0 sera oferecida de novo mais tarde."},
        {127, "Sem permissao para instalar: peca a quem administra este computador para instalar a versao 0.2.0."},
        {100, "O apt-get terminou com o codigo 100; veja " + log + "."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.codigo);
        // Saved again for each case, because a successful install removes the package.
        auto guardado = guardar_pacote(dados / "atualizacao", "0.2.0", kDeb);
        ASSERT_TRUE(guardado.ok());
        pkexec.terminar_com(caso.codigo);
        auto r = instalar_com_autorizacao(*guardado, "0.2.0");
        EXPECT_EQ(pkexec.chamada(), chamada_esperada(*guardado));
        EXPECT_EQ(r.ok(), !caso.erro);
        if (caso.erro && !r.ok()) {
            EXPECT_EQ(r.erro(), *caso.erro);
        }
        // Installed, the package is gone; otherwise it waits for the next offer.
        EXPECT_EQ(std::filesystem::exists(*guardado), caso.erro.has_value());
        // The exact match after every run shows that the log starts afresh each time; if it were
        // appended to, the second case would find two lines.
        EXPECT_EQ(teste::ler(log), "saida do apt\n");
        EXPECT_EQ(modo(log), 0600u);
    }
}

// A clock whose wait does not end by itself. The update task makes one pass and then stays parked
// in esperar, so a count of 1 tells the test that the pass is over.
class RelogioParado final : public Relogio {
public:
    asio::awaitable<void> esperar(std::chrono::seconds) override {
        ++esperas;
        // Expiry at the largest time point means that only cancelling ends the wait, and
        // redirect_error turns that into an ignored code instead of an exception.
        asio::steady_timer timer(co_await asio::this_coro::executor, std::chrono::steady_clock::time_point::max());
        boost::system::error_code ignorado;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignorado));
    }
    // Atomic because the runtime's threads increment it while the test's thread reads it.
    std::atomic<int> esperas{0};
};

// A real package made by dpkg-deb, signed, published in the stand-in's release folder.
std::string pacote_debian(const std::filesystem::path& pasta) {
    teste::escrever(pasta / "raiz" / "DEBIAN" / "control",
                    "Package: miru-cliente\nVersion: 0.2.0\nArchitecture: amd64\nMaintainer: MIRU <suporte@miru.com.br>\n"
                    "Description: teste\n");
    teste::escrever(pasta / "raiz" / "usr" / "bin" / "miru-cliente", "#!/bin/sh\n");
    const auto deb = pasta / "miru-cliente_0.2.0_amd64.deb";
    // Needs dpkg-deb on the machine. --root-owner-group marks the contents as root's without
    // running as root, and the quotes keep a path with spaces in one piece for the shell.
    const std::string comando = "dpkg-deb --root-owner-group -Zgzip --build '" + (pasta / "raiz").string() + "' '" +
                                deb.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(comando.c_str()), 0);
    return teste::ler(deb);
}

// Runs the whole path twice, with intact and then altered bytes under the same key. Only the
// intact package may be kept and, after a click, reach the prompt.
TEST(InstalacaoLinux, DoServidorAoPromptSoOPacoteAssinado) {
    PkexecDeTeste pkexec;
    teste_minisign::Assinador chave;
    for (const bool adulterado : {false, true}) {
        SCOPED_TRACE(adulterado ? "adulterado" : "assinado");
        // Without this, the call recorded in the signed round would make chamado() true in the
        // altered one.
        std::filesystem::remove(pkexec.argumentos());
        teste::PastaTemporaria pasta;
        const std::string deb = pacote_debian(pasta / "construcao");
        ASSERT_TRUE(conferir_formato_linux(deb).ok());
        // Signed over the intact bytes in both rounds, then encoded once more as a whole, since
        // the signature text has several lines and goes into one JSON field.
        const std::string assinatura =
            teste_minisign::base64(chave.assinar(deb, "miru-cliente versao=0.2.0 plataforma=linux-x86_64"));
        std::string servido = deb;
        // Flipping one bit in the middle keeps the length and the leading ar header, so it falls
        // to the signature to reveal the change.
        if (adulterado) servido[servido.size() / 2] ^= 0x20;
        teste::escrever(pasta / "publicado" / "miru-cliente_0.2.0_amd64.deb", servido);
        simulador::ConfiguracaoDoBackend configuracao;
        configuracao.pasta_de_atualizacoes = pasta / "publicado";
        simulador::Backend backend(std::move(configuracao));
        auto servidor = simulador::Servidor::iniciar(backend);
        ASSERT_TRUE(servidor.ok()) << servidor.erro();
        // The download address holds the port, known only once the server runs, so latest.json,
        // which carries the full URL, has to be written after this.
        const auto base = simulador::enderecos_na_porta((*servidor)->porta()).download;
        teste::Ambiente ambiente;
        ambiente.definir("MIRU_CLIENTE_DOWNLOAD_URL", base);
        teste::escrever(pasta / "publicado" / "latest.json",
                        nlohmann::json{{"version", "0.2.0"},
                                       {"platforms",
                                        {{"linux-x86_64",
                                          {{"url", base + "/miru-cliente_0.2.0_amd64.deb"}, {"signature", assinatura}}}}}}
                            .dump());

        // The Linux backend's install step under the task, as the GTK backend calls it.
        plataforma::PlataformaSimulada plataforma;
        plataforma.instalar_com = [dados = pasta / "dados"](const plataforma::PacoteDeAtualizacao& p) {
            return preparar_instalacao(dados / "atualizacao", p);
        };
        auto relogio = std::make_shared<RelogioParado>();
        RuntimeAssincrono runtime(2);
        Atualizador atualizador(plataforma, {"0.1.0", teste_minisign::base64(chave.arquivo_da_chave()), "linux-x86_64", relogio});
        testing::internal::CaptureStderr();
        atualizador.iniciar(runtime.contexto());
        // The first wait marks the end of the pass. Only then is the UI queue run on this thread,
        // so what the pass posted to it is there to be run.
        ASSERT_TRUE(teste::aguardar([&] { return relogio->esperas == 1; }));
        plataforma.executar_fila();
        const auto log = testing::internal::GetCapturedStderr();
        const auto guardado = pasta / "dados" / "atualizacao" / "miru-cliente_0.2.0.deb";
        // An altered package must end in one failure notice, with nothing saved and the prompt not
        // called.
        if (adulterado) {
            ASSERT_EQ(plataforma.notificacoes.size(), 1u);
            EXPECT_EQ(plataforma.notificacoes[0].titulo, "Nao foi possivel atualizar");
            EXPECT_NE(log.find("[miru][atualizacao] falhou: "), std::string::npos) << log;
            EXPECT_FALSE(std::filesystem::exists(guardado));
            EXPECT_FALSE(pkexec.chamado());
            continue;
        }
        ASSERT_EQ(plataforma.notificacoes.size(), 1u) << log;
        EXPECT_EQ(plataforma.notificacoes[0].titulo, "MIRU 0.2.0 pronta para instalar");
        EXPECT_EQ(teste::ler(guardado), deb);
        EXPECT_EQ(modo(guardado), 0600u);
        EXPECT_FALSE(pkexec.chamado()) << "nothing runs before the seller's click";
        plataforma.notificacoes[0].ao_clicar();
        // The condition runs the UI queue on every poll, so work posted there after the click is
        // carried out while the test waits for the second notification.
        ASSERT_TRUE(teste::aguardar([&] {
            plataforma.executar_fila();
            return plataforma.notificacoes.size() == 2;
        }));
        EXPECT_EQ(plataforma.notificacoes[1].titulo, "MIRU atualizado");
        EXPECT_EQ(plataforma.notificacoes[1].corpo, "A versao 0.2.0 sera usada no proximo inicio.");
        EXPECT_EQ(pkexec.chamada(), chamada_esperada(guardado));
        runtime.parar();
    }
}

}  // namespace
}  // namespace miru::atualizacao
