// Page events through the whole channel to a WebSocket server on loopback: events per second and
// each event's trip (queued by the page handler, read by the server), p50 and p99. The delivery
// the channel does now (a ping after the texts, a 256 KiB window, the queue in the store) beside
// the same channel with confirmation and store turned off (the reference), in the same run.
#include "canal/canal.h"  // first: Asio's coroutine support comes in through comum/asio.h

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "canal/mensagens.h"
#include "comum/runtime.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Relogio = std::chrono::steady_clock;
using namespace miru;

// Reads every message and notes when each event (by its number) arrived.
class Sorvedouro {
public:
    explicit Sorvedouro(std::size_t eventos) : chegadas_(eventos) {
        aceitador_.open(tcp::v4());
        aceitador_.bind({asio::ip::make_address("127.0.0.1"), 0});
        aceitador_.listen();
        fio_ = std::thread([this] { servir(); });
    }
    ~Sorvedouro() { fio_.join(); }
    std::string endereco() const {
        return "ws://127.0.0.1:" + std::to_string(aceitador_.local_endpoint().port()) + "/v1/canal-cliente";
    }
    std::size_t recebidos() const { return recebidos_; }
    Relogio::time_point chegada(std::size_t i) const { return chegadas_[i]; }

private:
    void servir() {
        tcp::socket soquete(io_);
        aceitador_.accept(soquete);
        websocket::stream<tcp::socket> ws(std::move(soquete));
        ws.accept();
        beast::flat_buffer buffer;
        for (;;) {
            beast::error_code ec;
            ws.read(buffer, ec);
            if (ec) return;
            const auto agora = Relogio::now();
            const auto dados = buffer.data();
            const std::string_view texto(static_cast<const char*>(dados.data()), dados.size());
            // The page's message id is "ev-N".
            if (auto p = texto.find("\"id\":\"ev-"); p != std::string_view::npos) {
                const std::size_t n = std::strtoul(texto.data() + p + 9, nullptr, 10);
                if (n < chegadas_.size() && chegadas_[n] == Relogio::time_point{}) {
                    chegadas_[n] = agora;
                    ++recebidos_;
                }
            }
            buffer.clear();
        }
    }
    asio::io_context io_;
    tcp::acceptor aceitador_{io_};
    std::vector<Relogio::time_point> chegadas_;
    std::atomic<std::size_t> recebidos_{0};
    std::thread fio_;
};

std::string evento(std::size_t n) {
    return R"({"tipo":"mensagem","dados":{"id":"ev-)" + std::to_string(n) +
           R"(","de":"5511988887777@c.us","tipo":"texto","texto":"Ola, tudo bem? Queria saber o preco do plano anual e se tem desconto.","t":1700000000}})";
}

struct Medida {
    double por_segundo = 0;
    double p50_us = 0;
    double p99_us = 0;
};

// `ritmo` zero: as fast as the handler takes them (throughput); else one event every `ritmo`.
Medida medir(bool entrega_nova, std::size_t eventos, std::chrono::microseconds ritmo) {
    Sorvedouro servidor(eventos);
    ::setenv("MIRU_CLIENTE_CANAL_URL", servidor.endereco().c_str(), 1);
    const auto pasta = std::filesystem::temp_directory_path() /
                       ("miru-bench-entrega-" + std::to_string(::getpid()) + "-" + std::to_string(Relogio::now().time_since_epoch().count()));
    std::filesystem::create_directories(pasta);
    Medida m;
    {
        RuntimeAssincrono runtime{2};
        canal::ConfiguracaoDoCanal configuracao{"tok", pasta, {}};
        if (!entrega_nova) {
            // The reference: no store, and no pings (nothing is ever waited for).
            configuracao.guardar_fila = false;
            configuracao.prazos.entre_pings = std::chrono::hours(1);
            configuracao.prazos.janela = std::size_t{1} << 62;
        }
        auto alcas = canal::iniciar_canal(runtime.contexto(), configuracao);
        while (!alcas.vida->estado().conectado) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::vector<std::string> textos;
        for (std::size_t i = 0; i < eventos; ++i) textos.push_back(evento(i));
        std::vector<Relogio::time_point> partidas(eventos);
        const auto inicio = Relogio::now();
        for (std::size_t i = 0; i < eventos; ++i) {
            if (ritmo.count()) std::this_thread::sleep_until(inicio + ritmo * i);
            partidas[i] = Relogio::now();
            canal::tratar_mensagem_da_pagina(alcas, "5511999990000", textos[i], std::chrono::system_clock::now());
        }
        while (servidor.recebidos() < eventos) std::this_thread::sleep_for(std::chrono::microseconds(200));
        const auto fim = Relogio::now();
        m.por_segundo = static_cast<double>(eventos) / std::chrono::duration<double>(fim - inicio).count();
        std::vector<double> viagens;
        for (std::size_t i = 0; i < eventos; ++i)
            viagens.push_back(std::chrono::duration<double, std::micro>(servidor.chegada(i) - partidas[i]).count());
        std::sort(viagens.begin(), viagens.end());
        m.p50_us = viagens[viagens.size() / 2];
        m.p99_us = viagens[viagens.size() * 99 / 100];
        alcas.vida->encerrar(std::chrono::milliseconds(0));
    }
    std::filesystem::remove_all(pasta);
    return m;
}

}  // namespace

int main() {
    constexpr std::size_t kVazao = 20000, kViagens = 3000;
    constexpr std::chrono::microseconds kRitmo{1000};
    // Alternated, each measured twice, the better of the two kept: the machine is shared.
    Medida ref_vazao{}, nova_vazao{}, ref_viagem{1e30, 1e30, 1e30}, nova_viagem{1e30, 1e30, 1e30};
    for (int vez = 0; vez < 2; ++vez) {
        for (bool nova : {false, true}) {
            Medida v = medir(nova, kVazao, std::chrono::microseconds(0));
            Medida t = medir(nova, kViagens, kRitmo);
            Medida& vazao = nova ? nova_vazao : ref_vazao;
            Medida& viagem = nova ? nova_viagem : ref_viagem;
            vazao.por_segundo = std::max(vazao.por_segundo, v.por_segundo);
            viagem.p50_us = std::min(viagem.p50_us, t.p50_us);
            viagem.p99_us = std::min(viagem.p99_us, t.p99_us);
        }
    }
    std::printf("vazao pelo canal                 %10.1f mil ev/s   referencia %10.1f mil ev/s   razao %4.2fx (meta >= 0.9x)\n",
                nova_vazao.por_segundo / 1e3, ref_vazao.por_segundo / 1e3, nova_vazao.por_segundo / ref_vazao.por_segundo);
    std::printf("viagem de um evento, p50         %10.1f us        referencia %10.1f us        razao %4.2fx (meta <= 1.1x)\n",
                nova_viagem.p50_us, ref_viagem.p50_us, nova_viagem.p50_us / ref_viagem.p50_us);
    std::printf("viagem de um evento, p99         %10.1f us        referencia %10.1f us        razao %4.2fx (meta <= 1.1x)\n",
                nova_viagem.p99_us, ref_viagem.p99_us, nova_viagem.p99_us / ref_viagem.p99_us);
    const bool ok = nova_vazao.por_segundo >= 0.9 * ref_vazao.por_segundo && nova_viagem.p50_us <= 1.1 * ref_viagem.p50_us &&
                    nova_viagem.p99_us <= 1.1 * ref_viagem.p99_us;
    return ok ? 0 : 1;
}
