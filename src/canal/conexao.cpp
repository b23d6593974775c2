// The channel task. Beast lives only in this file: it is slow to compile.
#include "canal/canal.h"  // first: Asio's coroutine support comes in through comum/asio.h

#include <algorithm>
#include <memory>
#include <optional>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "auth/armazem.h"
#include "canal/endereco.h"
#include "canal/json.h"
#include "canal/soquete.h"
#include "comum/log.h"
#include "servicos/ambiente.h"
#include "rede/confianca_tls.h"

MIRU_COROTINAS_INICIO
namespace miru::canal {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Fio = asio::strand<asio::io_context::executor_type>;

constexpr std::size_t kLimiteDaMensagem = std::size_t{64} << 20;
constexpr std::size_t kLimiteDoQuadro = std::size_t{16} << 20;
constexpr std::chrono::seconds kPrimeiroAtraso{1};
constexpr std::chrono::seconds kAtrasoMaximo{30};
constexpr std::uint16_t kCodigoTokenRejeitado = 1008;
constexpr const char* kReconectando = "[miru][canal] reconectando: a rede mudou ou o computador voltou da suspensao";

auto com_erro(beast::error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

// How one connection attempt ended.
struct Desfecho {
    enum class Tipo { falhou, encerrada, encerrada_com_erro, token_rejeitado };
    Tipo tipo = Tipo::falhou;
    std::string erro;
};

Desfecho falhou(std::string erro) { return {Desfecho::Tipo::falhou, std::move(erro)}; }

// What the reading and the writing side of one connection share (both run on the channel strand).
struct Conexao {
    explicit Conexao(const Fio& fio) : fim_do_escritor(fio), prazo_do_fechamento(fio), prazo_do_ping(fio) {}
    bool acabou = false;
    bool escritor_ativo = true;
    std::optional<beast::error_code> erro_de_escrita;
    // The code of the close frame the backend sent (0 when it carried none): however the
    // transport then ends, the connection ended with that close.
    std::optional<std::uint16_t> fechamento;
    asio::steady_timer fim_do_escritor;
    asio::steady_timer prazo_do_fechamento;
    // A ping asked by verificar_agora() that has not had its pong.
    bool ping_sem_pong = false;
    asio::steady_timer prazo_do_ping;
    std::shared_ptr<bool> viva = std::make_shared<bool>(true);
};

// The `tipo` of a message text, for the log ("?" when it has none).
std::string tipo_da_mensagem(const std::string& texto) {
    auto mensagem = ler_json(texto);
    if (mensagem && mensagem->is_object()) {
        auto it = mensagem->find("tipo");
        if (it != mensagem->end() && it->is_string()) return it->get<std::string>();
    }
    return "?";
}

class TarefaDoCanal : public std::enable_shared_from_this<TarefaDoCanal> {
public:
    TarefaDoCanal(Fio fio, std::string endereco, ConfiguracaoDoCanal configuracao, AlcasDoCanal alcas)
        : fio_(std::move(fio)), endereco_(std::move(endereco)),
          configuracao_(std::move(configuracao)), alcas_(std::move(alcas)), sinal_(fio_) {}

    // The queue and the life handle outlive the task (others hold them), and the hooks below hold
    // copies of its strand: they go with the task, while the runtime that owns the strand exists.
    ~TarefaDoCanal() {
        alcas_.fila_de_saida->ao_chegar({});
        alcas_.vida->ligar({}, {});
    }

    void comecar() {
        // A producer that finds the writer idle wakes it on the strand; the weak reference keeps
        // a late producer away from a runtime that is gone.
        alcas_.fila_de_saida->ao_chegar([fraca = weak_from_this(), fio = fio_] {
            if (fraca.expired()) return;
            asio::post(fio, [fraca] {
                if (auto tarefa = fraca.lock()) tarefa->sinal_.cancel();
            });
        });
        auto pedir = [fraca = weak_from_this(), fio = fio_](auto passo) {
            return [fraca, fio, passo] {
                if (fraca.expired()) return;
                asio::post(fio, [fraca, passo] {
                    if (auto tarefa = fraca.lock()) passo(*tarefa);
                });
            };
        };
        alcas_.vida->ligar(pedir([](TarefaDoCanal& t) { t.interromper(false); }),
                           pedir([](TarefaDoCanal& t) { t.interromper(true); }),
                           pedir([](TarefaDoCanal& t) { t.verificar(); }));
        asio::co_spawn(fio_, viver(shared_from_this()), asio::detached);
    }

private:
    static asio::awaitable<void> viver(std::shared_ptr<TarefaDoCanal> self) {
        auto atraso = kPrimeiroAtraso;
        while (!self->parar_) {
            self->reconectar_ = false;
            Desfecho desfecho;
            try {
                desfecho = co_await self->tentar();
            } catch (const std::exception& e) {
                desfecho = falhou(e.what());
            }
            if (desfecho.tipo == Desfecho::Tipo::token_rejeitado) {
                self->rejeitar();
                co_return;
            }
            if (self->parar_) co_return;
            if (self->reconectar_) {
                // Whatever the attempt or the connection said, it was cut short on purpose.
                registrar(kReconectando);
                atraso = kPrimeiroAtraso;
                continue;
            }
            switch (desfecho.tipo) {
                case Desfecho::Tipo::falhou:
                    registrar("[miru][canal] falha ao conectar: " + desfecho.erro);
                    break;
                case Desfecho::Tipo::encerrada_com_erro:
                    registrar("[miru][canal] conexao encerrada: " + desfecho.erro);
                    atraso = kPrimeiroAtraso;
                    break;
                case Desfecho::Tipo::encerrada:
                    atraso = kPrimeiroAtraso;
                    break;
                case Desfecho::Tipo::token_rejeitado:
                    break;
            }
            co_await self->esperar(atraso);
            if (self->reconectar_) {
                registrar(kReconectando);
                atraso = kPrimeiroAtraso;
            } else {
                atraso = std::min(atraso * 2, kAtrasoMaximo);
            }
        }
    }

    // On the strand: cut the current step short (attempt, connection or wait).
    void interromper(bool parar) {
        if (parar) parar_ = true;
        else reconectar_ = true;
        if (interromper_atual_) interromper_atual_();
    }

    // On the strand: the connection, if there is one, proves itself with a pong; otherwise the
    // attempt or wait is cut short, as a reconnection request.
    void verificar() {
        if (sondar_atual_) sondar_atual_();
        else interromper(false);
    }

    // The back-off wait, cut short by interromper(). The injected wait runs on its own; the task
    // goes on when it ends or when it is interrupted, whichever comes first.
    asio::awaitable<void> esperar(std::chrono::seconds atraso) {
        if (parar_ || reconectar_) co_return;
        auto fim = std::make_shared<asio::steady_timer>(fio_, asio::steady_timer::time_point::max());
        asio::co_spawn(fio_, configuracao_.esperar(atraso), [fim](std::exception_ptr) { fim->cancel(); });
        interromper_atual_ = [fim] { fim->cancel(); };
        beast::error_code ignorado;
        co_await fim->async_wait(com_erro(ignorado));
        interromper_atual_ = nullptr;
    }

    void rejeitar() {
        if (configuracao_.pasta_de_dados) {
            std::error_code ignorado;
            std::filesystem::remove(*configuracao_.pasta_de_dados / auth::kArquivoToken, ignorado);
        }
        registrar("[miru][canal] token rejeitado pelo backend; entre de novo ao reabrir o app");
        // The state first: whoever sees the queue closed must already read the rejection.
        alcas_.vida->anunciar(MomentoDoCanal::rejeitado, std::chrono::system_clock::now());
        alcas_.fila_de_saida->fechar();
        pendente_.reset();
    }

    // Clears interromper_atual_ when a step that set it ends (it refers to the step's locals).
    struct Interrupcao {
        explicit Interrupcao(TarefaDoCanal& t) : tarefa(t) {}
        ~Interrupcao() { tarefa.interromper_atual_ = nullptr; }
        void operator=(std::function<void()> f) {
            tarefa.interromper_atual_ = std::move(f);
            if (tarefa.parar_ || tarefa.reconectar_) tarefa.interromper_atual_();
        }
        TarefaDoCanal& tarefa;
    };

    asio::awaitable<Desfecho> tentar() {
        auto endereco = interpretar_endereco(endereco_);
        if (!endereco) co_return falhou(endereco.erro());
        if (!valor_de_cabecalho_valido(configuracao_.token))
            co_return falhou("token invalido para o cabecalho Authorization");

        std::optional<ssl::context> contexto;
        if (endereco->com_tls) {
            contexto.emplace(ssl::context::tls_client);
            if (auto raizes = rede::carregar_raizes_do_sistema(contexto->native_handle()); !raizes)
                co_return falhou(raizes.erro());
            contexto->set_verify_mode(ssl::verify_peer);
        }

        Interrupcao interrupcao(*this);
        beast::error_code ec;
        tcp::resolver resolvedor(fio_);
        interrupcao = [&resolvedor] { resolvedor.cancel(); };
        auto destinos = co_await resolvedor.async_resolve(
            endereco->servidor, std::to_string(endereco->porta), com_erro(ec));
        if (ec) co_return falhou(ec.message());

        if (!contexto) {
            websocket::stream<TransporteAnotado<beast::tcp_stream>> ws(fio_);
            interrupcao = [&ws] { beast::get_lowest_layer(ws).close(); };
            co_await beast::get_lowest_layer(ws).async_connect(destinos, com_erro(ec));
            if (ec) co_return falhou(ec.message());
            vigiar(beast::get_lowest_layer(ws).socket(), configuracao_.prazos);
            co_return co_await abrir(ws, *endereco);
        }
        websocket::stream<beast::ssl_stream<TransporteAnotado<beast::tcp_stream>>> ws(fio_, *contexto);
        if (auto v = rede::verificar_servidor(ws.next_layer().native_handle(), endereco->servidor); !v)
            co_return falhou(v.erro());
        interrupcao = [&ws] { beast::get_lowest_layer(ws).close(); };
        co_await beast::get_lowest_layer(ws).async_connect(destinos, com_erro(ec));
        if (ec) co_return falhou(ec.message());
        vigiar(beast::get_lowest_layer(ws).socket(), configuracao_.prazos);
        co_await ws.next_layer().async_handshake(ssl::stream_base::client, com_erro(ec));
        if (ec) co_return falhou(ec.message());
        co_return co_await abrir(ws, *endereco);
    }

    // The opening handshake: the standard one plus exactly the Authorization header; no
    // subprotocol, Origin or cookie.
    template <class Ws>
    asio::awaitable<Desfecho> abrir(Ws& ws, const EnderecoDoCanal& endereco) {
        ws.set_option(websocket::stream_base::decorator(
            [autorizacao = "Bearer " + configuracao_.token](websocket::request_type& pedido) {
                pedido.set(http::field::authorization, autorizacao);
            }));
        ws.auto_fragment(false);  // one message, one frame
        ws.text(true);
        beast::error_code ec;
        websocket::response_type resposta;
        co_await ws.async_handshake(resposta, endereco.cabecalho_host, endereco.alvo, com_erro(ec));
        if (ec) co_return falhou(ec.message());
        if (resposta.find(http::field::sec_websocket_protocol) != resposta.end()) {
            // RFC 6455: a subprotocol the client did not ask for fails the connection.
            beast::get_lowest_layer(ws).close();
            co_return falhou("o backend escolheu um subprotocolo que nao foi pedido");
        }
        registrar("[miru][canal] conectado ao backend");
        alcas_.vida->anunciar(MomentoDoCanal::conectado, std::chrono::system_clock::now());
        Desfecho desfecho = co_await servir(ws);
        if (desfecho.tipo != Desfecho::Tipo::token_rejeitado) {
            alcas_.vida->anunciar(MomentoDoCanal::caiu, std::chrono::system_clock::now());
        }
        co_return desfecho;
    }

    // Reading and writing run side by side on the strand, so neither source waits for the
    // other; the connection ends when reading ends.
    template <class Ws>
    asio::awaitable<Desfecho> servir(Ws& ws) {
        Conexao conexao(fio_);
        // A close frame decides how the connection ended, whatever the transport does next (a
        // clean end, a close or reset of TCP, TLS without close_notify). The transport then gets
        // a short while to finish the closing handshake.
        ws.control_callback([this, &ws, &conexao](websocket::frame_type tipo, beast::string_view) {
            if (tipo == websocket::frame_type::pong) {
                conexao.ping_sem_pong = false;
                conexao.prazo_do_ping.cancel();
                return;
            }
            if (tipo != websocket::frame_type::close || conexao.fechamento) return;
            conexao.fechamento = static_cast<std::uint16_t>(ws.reason().code);
            conexao.prazo_do_fechamento.expires_after(configuracao_.prazos.fim_do_fechamento);
            conexao.prazo_do_fechamento.async_wait([&ws, viva = conexao.viva](beast::error_code ec) {
                if (!ec && *viva) beast::get_lowest_layer(ws).close();
            });
        });
        asio::co_spawn(fio_, escrever(ws, conexao), [&conexao](std::exception_ptr) {
            conexao.escritor_ativo = false;
            conexao.fim_do_escritor.cancel();
        });
        // A network change or a wake-up asks the backend for a pong before anything is dropped:
        // a healthy connection, and what it still carries, stays.
        sondar_atual_ = [this, &ws, &conexao] {
            if (conexao.ping_sem_pong || conexao.acabou || !ws.is_open()) return;
            conexao.ping_sem_pong = true;
            ws.async_ping({}, [](beast::error_code) {});  // a failed ping ends the read too
            conexao.prazo_do_ping.expires_after(configuracao_.prazos.resposta_ao_ping);
            conexao.prazo_do_ping.async_wait([this, &conexao, viva = conexao.viva](beast::error_code e) {
                if (e || !*viva || !conexao.ping_sem_pong) return;
                registrar("[miru][canal] sem pong do backend em " +
                          std::to_string(configuracao_.prazos.resposta_ao_ping.count()) + " ms");
                interromper(false);
            });
        };
        beast::error_code ec;
        {
            Interrupcao interrupcao(*this);
            interrupcao = [&ws] { beast::get_lowest_layer(ws).close(); };
            ec = co_await ler(ws, conexao);
        }
        sondar_atual_ = nullptr;
        conexao.acabou = true;
        sinal_.cancel();
        beast::get_lowest_layer(ws).close();  // aborts a write still pending: its text stays
        if (conexao.escritor_ativo) {
            beast::error_code ignorado;
            conexao.fim_do_escritor.expires_at(asio::steady_timer::time_point::max());
            co_await conexao.fim_do_escritor.async_wait(com_erro(ignorado));
        }
        *conexao.viva = false;
        conexao.prazo_do_fechamento.cancel();
        conexao.prazo_do_ping.cancel();
        ws.control_callback();
        if (conexao.fechamento) {
            if (*conexao.fechamento == kCodigoTokenRejeitado) co_return Desfecho{Desfecho::Tipo::token_rejeitado, {}};
            co_return Desfecho{Desfecho::Tipo::encerrada, {}};
        }
        // A failed send says why the connection ended, also when reading then saw only the end of
        // the stream (the socket reports its error once, to whichever side asks first).
        if (conexao.erro_de_escrita)
            co_return Desfecho{Desfecho::Tipo::encerrada_com_erro, conexao.erro_de_escrita->message()};
        // The system gave the connection up: the side that learnt why may not be the one that
        // reported it (the other saw a failed stream, or an end of stream).
        if (const auto& erro = transporte_anotado(ws).primeiro_erro())
            co_return Desfecho{Desfecho::Tipo::encerrada_com_erro, erro->message()};
        // The peer went away without a closing handshake (TLS included): a plain end of stream.
        if (ec == asio::error::eof || ec == ssl::error::stream_truncated)
            co_return Desfecho{Desfecho::Tipo::encerrada, {}};
        co_return Desfecho{Desfecho::Tipo::encerrada_com_erro, ec.message()};
    }

    // Whole messages, each handed to ao_receber before the next is read. The message limit is
    // Beast's; the frame limit rides on it: each read parses at most one data frame header, and
    // the limit set before it is what this message may still grow by, capped at one frame.
    template <class Ws>
    asio::awaitable<beast::error_code> ler(Ws& ws, Conexao& conexao) {
        beast::flat_buffer buffer;
        for (;;) {
            buffer.clear();
            beast::error_code ec;
            std::size_t recebido = 0;
            do {
                ws.read_message_max(std::min(kLimiteDaMensagem, recebido + kLimiteDoQuadro));
                recebido += co_await ws.async_read_some(buffer, 0, com_erro(ec));
                if (ec) co_return ec;
            } while (!ws.is_message_done());
            if (conexao.acabou) co_return asio::error::operation_aborted;
            const auto dados = buffer.data();
            const std::string_view texto(static_cast<const char*>(dados.data()), dados.size());
            // A binary frame counts as text when it is valid UTF-8; any other is ignored.
            if (ws.got_binary() && !ambiente::utf8_valido(texto)) continue;
            if (!configuracao_.ao_receber) continue;
            try {
                configuracao_.ao_receber(texto);
            } catch (const std::exception&) {
                // routing never fails to the channel; nothing to do with a stray exception
            }
        }
    }

    // First the replay of the last statuses, then a text kept from a failed send, then the queue.
    template <class Ws>
    asio::awaitable<void> escrever(Ws& ws, Conexao& conexao) {
        beast::error_code ec;
        for (const std::string& status : alcas_.estado_do_canal->ultimos_status()) {
            if (conexao.acabou || !ws.is_open()) co_return;
            co_await ws.async_write(asio::buffer(status), com_erro(ec));
            if (ec) co_return falha_de_escrita(ws, conexao, ec);
        }
        for (;;) {
            if (conexao.acabou) co_return;
            if (!pendente_) {
                if (auto texto = alcas_.fila_de_saida->tirar()) pendente_.emplace(Guardado{std::move(*texto)});
            }
            if (!pendente_) {
                sinal_.expires_at(asio::steady_timer::time_point::max());
                co_await sinal_.async_wait(com_erro(ec));
                continue;
            }
            // A connection already closing sends nothing more: the text was not tried on it.
            if (!ws.is_open()) co_return;
            co_await ws.async_write(asio::buffer(pendente_->texto), com_erro(ec));
            if (ec) {
                envio_falhou();
                co_return falha_de_escrita(ws, conexao, ec);
            }
            pendente_.reset();
        }
    }

    // A text whose send failed is kept and goes first after the next connection's replay; when
    // that send fails too, it is dropped, so that one text the backend always refuses cannot hold
    // the queue (and every account behind it) for the life of the process.
    void envio_falhou() {
        if (!pendente_) return;
        if (!pendente_->ja_falhou) {
            pendente_->ja_falhou = true;
            return;
        }
        registrar("[miru][canal] mensagem descartada apos duas tentativas de envio: " +
                  std::to_string(pendente_->texto.size()) + " bytes, tipo " + tipo_da_mensagem(pendente_->texto));
        pendente_.reset();
    }

    template <class Ws>
    void falha_de_escrita(Ws& ws, Conexao& conexao, const beast::error_code& ec) {
        // Aborted or closed writes come from the end of the connection that reading reports.
        if (ec == asio::error::operation_aborted || ec == websocket::error::closed) return;
        conexao.erro_de_escrita = ec;
        beast::get_lowest_layer(ws).close();
    }

    struct Guardado {
        std::string texto;
        bool ja_falhou = false;
    };

    Fio fio_;
    std::string endereco_;
    ConfiguracaoDoCanal configuracao_;
    AlcasDoCanal alcas_;
    asio::steady_timer sinal_;  // wakes the writer: new text queued, or the connection ended
    std::optional<Guardado> pendente_;
    bool parar_ = false;
    bool reconectar_ = false;
    std::function<void()> interromper_atual_;
    std::function<void()> sondar_atual_;  // set while a connection is being served
};

}  // namespace

asio::awaitable<void> esperar_no_relogio(std::chrono::seconds atraso) {
    asio::steady_timer relogio(co_await asio::this_coro::executor, atraso);
    beast::error_code ignorado;
    co_await relogio.async_wait(com_erro(ignorado));
}

AlcasDoCanal iniciar_canal(asio::io_context& contexto, ConfiguracaoDoCanal configuracao) {
    std::string endereco = ambiente::endereco_canal();
    registrar("[miru][canal] configurado; conectando ao backend");
    AlcasDoCanal alcas = AlcasDoCanal::criar();
    if (configuracao.ao_mudar) alcas.vida->ao_mudar(std::move(configuracao.ao_mudar));
    auto tarefa = std::make_shared<TarefaDoCanal>(asio::make_strand(contexto), std::move(endereco),
                                                  std::move(configuracao), alcas);
    tarefa->comecar();
    return alcas;
}

}  // namespace miru::canal
MIRU_COROTINAS_FIM
