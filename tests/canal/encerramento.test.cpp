// The end of the process: the UI loop stops while the channel task waits on it.
#include <gtest/gtest.h>


#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "apoio/servidor_ws.h"
#include "apoio/tabela.h"
#include "main/aplicacao.h"
#include "main/ligacao_com_o_backend.h"
#include "plataforma/simulada/simulada.h"

namespace miru {
namespace {

using namespace std::chrono_literals;

constexpr const char* kConectado = "[miru][canal] conectado ao backend";

std::string abrir_sessao(const std::string& id, const std::string& conta) {
    return R"({"tipo":"comando","comandoId":")" + id + R"(","contaId":")" + conta + R"(","metodo":"abrirSessao"})";
}

// Runs `f`; a call still running after `prazo` is a hang: the test program stops there, since a
// hung thread cannot be taken back.
void sem_travar(std::chrono::seconds prazo, const char* o_que, std::function<void()> f) {
    std::promise<void> feito;
    auto futuro = feito.get_future();
    std::thread fio([&] {
        f();
        feito.set_value();
    });
    if (futuro.wait_for(prazo) != std::future_status::ready) {
        ADD_FAILURE() << o_que << " nao terminou";
        std::fprintf(stderr, "%s travou\n", o_que);
        std::_Exit(1);
    }
    fio.join();
}

struct Cliente {
    explicit Cliente(const teste::ServidorWs& servidor) {
        plataforma.dados = pasta.caminho();
        ambiente.definir("MIRU_CLIENTE_TOKEN", "tok");
        ambiente.definir("MIRU_CLIENTE_CANAL_URL", servidor.endereco());
        // No update check leaves the machine.
        ambiente.definir("MIRU_CLIENTE_DOWNLOAD_URL", "http://127.0.0.1:9");
        aplicacao.emplace(plataforma, runtime, Embutidos{paginas.span(), icones.span()});
        aplicacao->instalar();
    }
    teste::PastaTemporaria pasta;
    teste::Ambiente ambiente;
    teste::Tabela paginas{{{"/index.html", "entrada"}}};
    teste::Tabela icones{{{"/32x32.png", "\x89PNG"}}};
    plataforma::PlataformaSimulada plataforma;
    // Ends before the runtime it stops, which ends before the platform.
    RuntimeAssincrono runtime{2};
    std::optional<Aplicacao> aplicacao;
};

// The channel task waits on the UI thread for an "abrirSessao" tab when the loop stops: whether
// the ended loop drops the queued work or keeps it unrun for ever, the wait ends and the process
// can stop.
TEST(Encerramento, LacoParaComAbrirAbaNaFila) {
    for (const bool descarta : {true, false}) {
        SCOPED_TRACE(descarta ? "the loop drops the work" : "the work stays unrun");
        teste::CapturaDeLog log;
        teste::ServidorWs servidor;
        Cliente cliente(servidor);
        auto& p = cliente.plataforma;
        auto& aplicacao = *cliente.aplicacao;
        ASSERT_TRUE(aplicacao.preparar().ok());
        auto& conexao = servidor.aceitar();
        ASSERT_TRUE(log.esperar(kConectado));
        // The update check's failure notice and the channel's "connected" for the shell page go
        // through the UI queue too (the latter just after the log line): out of the way first.
        ASSERT_TRUE(teste::ate_que([&] {
            p.executar_fila();
            const bool conectado = std::any_of(p.eventos.begin(), p.eventos.end(), [](const auto& e) {
                return e.nome == kEventoCanal && e.carga.value("conectado", false);
            });
            return conectado && !p.notificacoes.empty();
        }));

        conexao.enviar(abrir_sessao("1", "c1"));
        ASSERT_TRUE(teste::ate_que([&] { return p.tarefas_pendentes() == 1; }));
        if (descarta) p.encerrar_fila();
        sem_travar(10s, "encerrar", [&] { aplicacao.encerrar(); });
        EXPECT_TRUE(log.tem("[miru][canal] falha ao abrir a aba de c1: a interface foi encerrada"));
        EXPECT_FALSE(p.webview_simulada("c1"));
    }
}

// Quitting (the tray's item posts sair on the UI thread) while the backend keeps sending
// "abrirSessao": every one of 50 runs ends with 0, within 2 s of the request.
TEST(Encerramento, CinquentaSaidasComComandosChegando) {
    for (int vez = 0; vez < 50; ++vez) {
        SCOPED_TRACE("run " + std::to_string(vez));
        teste::CapturaDeLog log;
        teste::ServidorWs servidor;
        Cliente cliente(servidor);
        auto& p = cliente.plataforma;
        auto& aplicacao = *cliente.aplicacao;
        // This server never reads, so nothing is ever confirmed: the drain would take all its
        // time (tests/canal/entrega.test.cpp has it); here the flood must not hold the quit.
        aplicacao.definir_prazo_de_saida(200ms);
        ASSERT_TRUE(aplicacao.preparar().ok());
        auto& conexao = servidor.aceitar();

        std::atomic<bool> parar{false};
        std::thread enxurrada([&] {
            for (int n = 0; !parar; ++n) {
                conexao.enviar(abrir_sessao(std::to_string(n), "c" + std::to_string(n % 4)));
                std::this_thread::sleep_for(1ms);
            }
        });
        // The quit a little later each run, from the UI thread as the tray's item does.
        std::atomic<std::chrono::steady_clock::time_point> pedido{};
        std::thread saida([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * (vez % 8)));
            pedido = std::chrono::steady_clock::now();
            p.no_fio_da_ui([&p] { p.sair(0); });
        });
        int codigo = -1;
        sem_travar(10s, "executar", [&] { codigo = aplicacao.executar(); });
        const auto fim = std::chrono::steady_clock::now();
        saida.join();
        parar = true;
        enxurrada.join();
        EXPECT_EQ(codigo, 0);
        EXPECT_LT(fim - pedido.load(), 2s);
    }
}

}  // namespace
}  // namespace miru
