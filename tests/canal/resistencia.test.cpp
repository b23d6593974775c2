// 1,000 forced endings in a row, through the real channel task against the in-process server,
// with the back-off wait injected so no back-off is slept through, while a steady stream of
// events is queued. Nothing may go missing, whatever ended the connection; a text may come twice
// only at the start of a connection (sent again for want of a confirmation). The figures are
// printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <iostream>
#include <random>
#include <chrono>
#include <set>
#include <thread>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "apoio/esperas.h"
#include "apoio/servidor_ws.h"
#include "armazem/banco.h"
#include "canal/canal.h"
#include "canal/json.h"
#include "comum/runtime.h"
#include "plataforma/variaveis.h"

namespace miru::canal {
namespace {

enum Fim { fechamento, recusa, derrubada, congelada, kTiposDeFim };
constexpr const char* kNomes[] = {"fechamentos limpos", "aberturas recusadas", "quedas (reset)",
                                  "conexoes congeladas"};

struct Registro {
    Fim fim;
    std::vector<long> eventos;  // the event numbers read on it, statuses left out, in order
};

long numero_do_evento(const std::string& texto) {
    auto m = ler_json(texto);
    if (!m || !m->is_object() || !m->contains("seq")) return -1;
    return (*m)["seq"].get<long>();
}

// Under Wine every socket call goes through its server and a thousand endings take too long; the
// Windows test run asks for fewer (tests/CMakeLists.txt) and the count is printed with the rest.
int fins_pedidos() {
    const auto pedido = plataforma::ler_variavel("MIRU_TESTE_FINS_FORCADOS");
    return pedido ? std::max(1, std::atoi(pedido->c_str())) : 1000;
}

// How the server reads each connection before ending it.
enum class Leitura {
    // 0 to 7 texts, then the end at once: the front of the queue is read over and over without
    // its ping (the worst case for resends, the best for ending a thousand links in seconds).
    poucos_textos,
    // On for 40 to 120 ms, answering pings as a backend does: the resends a real link costs.
    como_um_backend,
};

void mil_fins(Leitura leitura) {
    const int kFins = fins_pedidos();
    teste::CapturaDeLog log;
    teste::PastaTemporaria pasta;
    teste::Ambiente ambiente;
    teste::Esperas esperas(std::size_t{1} << 30);  // every back-off wait returns at once
    teste::ServidorWs servidor;
    ambiente.definir("MIRU_CLIENTE_CANAL_URL", servidor.endereco());
    RuntimeAssincrono runtime{2};
    auto alcas = iniciar_canal(runtime.contexto(), {"tok", pasta.caminho(), {}, esperas.funcao()});
    // The server reads a few texts per connection, so the backlog outgrows the queue's cap
    // within the run; the cap has its own test, this one counts what endings cost.
    alcas.fila_de_saida->definir_limites({0, 0});
    for (const char* conta : {"c", "a", "b"})
        alcas.estado_do_canal->lembrar_status(
            conta, std::string(R"({"contaId":")") + conta + R"(","id":"status-1","tipo":"status"})");
    const std::vector<std::string> status = alcas.estado_do_canal->ultimos_status();

    // Events at a steady pace; one in 100 is large (64 KiB, a quarter of the window) so that
    // texts are in flight when a connection ends.
    std::atomic<bool> parar{false};
    std::atomic<long> produzidos{0};
    std::thread produtor([&] {
        for (long i = 0; !parar; ++i) {
            std::string texto = R"({"seq":)" + std::to_string(i) + R"(,"tipo":"evento")";
            if (i % 100 == 99) texto += R"(,"x":")" + std::string(64 << 10, '.') + "\"";
            enfileirar(alcas, texto + "}");
            produzidos = i + 1;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });

    const unsigned semente = std::random_device{}();
    std::mt19937 sorte(semente);
    std::vector<Registro> conexoes;
    std::vector<teste::ConexaoWs*> congeladas;
    int fins[kTiposDeFim] = {};
    int status_fora_de_lugar = 0;
    auto ler_status = [&](teste::ConexaoWs& c) {
        for (const auto& s : status)
            if (c.ler() != s) ++status_fora_de_lugar;
    };

    for (int i = 0; i < kFins; ++i) {
        const Fim fim = static_cast<Fim>(sorte() % kTiposDeFim);
        ++fins[fim];
        if (fim == recusa) {
            servidor.recusar_com_401();
            continue;
        }
        teste::ConexaoWs& c = servidor.aceitar();
        for (auto* z : congeladas) z->derrubar();  // given up by the client by now
        congeladas.clear();
        Registro registro{fim, {}};
        ler_status(c);
        if (leitura == Leitura::poucos_textos) {
            for (unsigned k = sorte() % 8; k > 0; --k) {
                auto m = c.ler();
                if (!m) break;
                registro.eventos.push_back(numero_do_evento(*m));
            }
        } else {
            // Events come every half millisecond, so a read never waits long.
            const auto ate = std::chrono::steady_clock::now() + std::chrono::milliseconds(40 + sorte() % 81);
            while (std::chrono::steady_clock::now() < ate) {
                auto m = c.ler();
                if (!m) break;
                registro.eventos.push_back(numero_do_evento(*m));
            }
        }
        switch (fim) {
            case fechamento: {
                // Valid codes other than 1008 (the token) and 1009 (a text refused as too big), or none.
                static constexpr std::uint16_t kCodigos[] = {1000, 1001, 1002, 1003, 1007, 1010, 1011, 4000, 4999};
                const unsigned escolha = sorte() % 10;
                std::optional<std::uint16_t> codigo;
                if (escolha < 9) codigo = kCodigos[escolha];
                for (const auto& m : c.fechar_lendo(codigo)) registro.eventos.push_back(numero_do_evento(m));
                break;
            }
            case derrubada:
                c.derrubar();
                break;
            case congelada:
                // The server reads nothing more; the machine "wakes up" and the client moves on.
                alcas.vida->reconectar_agora();
                congeladas.push_back(&c);
                break;
            default:
                break;
        }
        conexoes.push_back(std::move(registro));
    }
    parar = true;
    produtor.join();
    const long total = produzidos;

    // One last connection: everything still queued arrives, then the queue is empty.
    teste::ConexaoWs& ultima = servidor.aceitar();
    for (auto* z : congeladas) z->derrubar();
    ler_status(ultima);
    enfileirar(alcas, R"({"tipo":"fim"})");
    Registro final{fechamento, {}};
    for (;;) {
        auto m = ultima.ler();
        ASSERT_TRUE(m) << "the last connection ended early";
        if (*m == R"({"tipo":"fim"})") break;
        final.eventos.push_back(numero_do_evento(*m));
    }
    conexoes.push_back(std::move(final));
    // The last texts are confirmed once the server reads on past them (its pongs answer them).
    ultima.ping("fim");
    ultima.esperar_pong();
    EXPECT_TRUE(teste::ate_que([&] { return alcas.fila_de_saida->tamanho() == 0; }))
        << alcas.fila_de_saida->tamanho() << " textos sem confirmacao";
    alcas.fila_de_saida->descarregar();
    auto armazem = armazem::Banco::abrir_na_pasta(pasta.caminho());
    ASSERT_TRUE(armazem.ok()) << armazem.erro();
    auto linhas = (*armazem)->consultar("SELECT count(*) FROM fila_de_saida");
    ASSERT_TRUE(linhas.ok()) << linhas.erro();
    EXPECT_EQ(armazem::inteiro(linhas->front().front()), 0) << "rows left in the store";

    // Order and duplicates: the event numbers never go back, except for texts sent again, which
    // can only open a connection (what the last one left unconfirmed, before anything new).
    std::vector<std::pair<long, std::size_t>> primeiras;  // event number → connection, in order
    std::set<long> vistos;
    int duplicados = 0, duplicados_fora_do_inicio = 0, fora_de_ordem = 0;
    for (std::size_t ci = 0; ci < conexoes.size(); ++ci) {
        const auto& eventos = conexoes[ci].eventos;
        bool novo_visto = false;
        for (std::size_t j = 0; j < eventos.size(); ++j) {
            const long n = eventos[j];
            if (!vistos.insert(n).second) {
                ++duplicados;
                if (novo_visto) ++duplicados_fora_do_inicio;
                continue;
            }
            novo_visto = true;
            if (!primeiras.empty() && n < primeiras.back().first) ++fora_de_ordem;
            primeiras.emplace_back(n, ci);
        }
    }
    // Losses, by the endings around them: a missing event lies between the last event read
    // before it and the first read after it.
    int perdidos[kTiposDeFim] = {};
    int perdidos_sem_motivo = 0;
    for (long n = 0; n < total; ++n) {
        if (vistos.count(n)) continue;
        auto depois = std::lower_bound(primeiras.begin(), primeiras.end(), std::make_pair(n, std::size_t{0}));
        const std::size_t ate = depois == primeiras.end() ? conexoes.size() - 1 : depois->second;
        const std::size_t de = depois == primeiras.begin() ? 0 : std::prev(depois)->second;
        std::optional<Fim> motivo;
        for (std::size_t ci = de; ci < ate && !motivo; ++ci)
            if (conexoes[ci].fim == derrubada || conexoes[ci].fim == congelada) motivo = conexoes[ci].fim;
        if (motivo) ++perdidos[*motivo];
        else ++perdidos_sem_motivo;
    }
    const auto descartados = log.comecando_com("[miru][canal] mensagem descartada").size();
    const auto falhas_do_armazem = log.comecando_com("[miru][canal] falha ao gravar");

    std::cout << "semente " << semente << "\n" << "fins forcados: " << kFins << "\n";
    for (int f = 0; f < kTiposDeFim; ++f) std::cout << kNomes[f] << ": " << fins[f] << "\n";
    std::cout << "conexoes: " << conexoes.size() << "\n"
              << "eventos enfileirados: " << total << "\n"
              << "eventos recebidos: " << vistos.size() << "\n"
              << "duplicados (reenviados sem confirmacao): " << duplicados << " ("
              << (total ? 100.0 * duplicados / static_cast<double>(total) : 0.0) << " % dos eventos)\n"
              << "perdidos em quedas (ja entregues ao soquete): " << perdidos[derrubada] << "\n"
              << "perdidos em conexoes congeladas (ja entregues ao soquete): " << perdidos[congelada] << "\n"
              << "descartados: " << descartados << "\n"
              << "falhas ao gravar o armazem: " << falhas_do_armazem.size() << "\n"
              << "perdidos em fechamentos limpos ou recusas: " << perdidos_sem_motivo << "\n"
              << "status fora do lugar: " << status_fora_de_lugar << "\n"
              << "fora de ordem: " << fora_de_ordem << "\n";

    for (const auto& falha : falhas_do_armazem) std::cout << falha << "\n";
    EXPECT_EQ(status_fora_de_lugar, 0) << "the replayed statuses come first on every connection";
    EXPECT_EQ(fora_de_ordem, 0);
    EXPECT_EQ(duplicados_fora_do_inicio, 0);
    EXPECT_EQ(perdidos_sem_motivo + perdidos[derrubada] + perdidos[congelada], 0) << "semente " << semente;
    EXPECT_EQ(descartados, 0u);
    EXPECT_EQ(log.comecando_com("[miru][canal] falha ao conectar: ").size(), static_cast<std::size_t>(fins[recusa]));
    EXPECT_EQ(log.comecando_com("[miru][canal] reconectando: ").size(), static_cast<std::size_t>(fins[congelada]));
    EXPECT_EQ(log.comecando_com("[miru][canal] conectado ao backend").size(), conexoes.size());
}

TEST(Resistencia, MilFinsForcadosSeguidos) { mil_fins(Leitura::poucos_textos); }

// The same endings against a server that reads on between them; its duplicates are the figure
// for real links (goal: under 1 % of the events).
TEST(Resistencia, MilFinsComUmServidorQueLe) { mil_fins(Leitura::como_um_backend); }

}  // namespace
}  // namespace miru::canal
