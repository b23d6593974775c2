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
    explicit Conexao(const Fio& fio) : fim_do_escritor(fio) {}
    bool acabou = false;
    bool escritor_ativo = true;
    std::optional<beast::error_code> erro_de_escrita;
    asio::steady_timer fim_do_escritor;
};

class TarefaDoCanal : public std::enable_shared_from_this<TarefaDoCanal> {
public:
    TarefaDoCanal(Fio fio, std::string endereco, ConfiguracaoDoCanal configuracao, AlcasDoCanal alcas)
        : fio_(std::move(fio)), endereco_(std::move(endereco)),
          configuracao_(std::move(configuracao)), alcas_(std::move(alcas)), sinal_(fio_) {}

    void comecar() {
        // A producer that finds the writer idle wakes it on the strand; the weak reference keeps
        // a late producer away from a runtime that is gone.
        alcas_.fila_de_saida->ao_chegar([fraca = weak_from_this(), fio = fio_] {
            if (fraca.expired()) return;
            asio::post(fio, [fraca] {
                if (auto tarefa = fraca.lock()) tarefa->sinal_.cancel();
            });
        });
        asio::co_spawn(fio_, viver(shared_from_this()), asio::detached);
    }

private:
    static asio::awaitable<void> viver(std::shared_ptr<TarefaDoCanal> self) {
        auto atraso = kPrimeiroAtraso;
        for (;;) {
            Desfecho desfecho;
            try {
                desfecho = co_await self->tentar();
            } catch (const std::exception& e) {
                desfecho = falhou(e.what());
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
                    self->rejeitar();
                    co_return;
            }
            self->avisar(SituacaoDoCanal::desconectado);
            co_await self->configuracao_.esperar(atraso);
            atraso = std::min(atraso * 2, kAtrasoMaximo);
        }
    }

    void rejeitar() {
        if (configuracao_.pasta_de_dados) {
            std::error_code ignorado;
            std::filesystem::remove(*configuracao_.pasta_de_dados / auth::kArquivoToken, ignorado);
        }
        registrar("[miru][canal] token rejeitado pelo backend; entre de novo ao reabrir o app");
        alcas_.fila_de_saida->fechar();
        pendente_.reset();
        avisar(SituacaoDoCanal::rejeitado);
    }

    void avisar(SituacaoDoCanal situacao) {
        if (situacao == situacao_) return;
        situacao_ = situacao;
        if (configuracao_.ao_mudar_situacao) configuracao_.ao_mudar_situacao(situacao);
    }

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

        beast::error_code ec;
        tcp::resolver resolvedor(fio_);
        auto destinos = co_await resolvedor.async_resolve(
            endereco->servidor, std::to_string(endereco->porta), com_erro(ec));
        if (ec) co_return falhou(ec.message());

        if (!contexto) {
            websocket::stream<beast::tcp_stream> ws(fio_);
            co_await beast::get_lowest_layer(ws).async_connect(destinos, com_erro(ec));
            if (ec) co_return falhou(ec.message());
            co_return co_await abrir(ws, *endereco);
        }
        websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws(fio_, *contexto);
        if (auto v = rede::verificar_servidor(ws.next_layer().native_handle(), endereco->servidor); !v)
            co_return falhou(v.erro());
        co_await beast::get_lowest_layer(ws).async_connect(destinos, com_erro(ec));
        if (ec) co_return falhou(ec.message());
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
        avisar(SituacaoDoCanal::conectado);
        co_return co_await servir(ws);
    }

    // Reading and writing run side by side on the strand, so neither source waits for the
    // other; the connection ends when reading ends.
    template <class Ws>
    asio::awaitable<Desfecho> servir(Ws& ws) {
        Conexao conexao(fio_);
        asio::co_spawn(fio_, escrever(ws, conexao), [&conexao](std::exception_ptr) {
            conexao.escritor_ativo = false;
            conexao.fim_do_escritor.cancel();
        });
        const beast::error_code ec = co_await ler(ws, conexao);
        conexao.acabou = true;
        sinal_.cancel();
        beast::get_lowest_layer(ws).close();  // aborts a write still pending: its text stays
        if (conexao.escritor_ativo) {
            beast::error_code ignorado;
            conexao.fim_do_escritor.expires_at(asio::steady_timer::time_point::max());
            co_await conexao.fim_do_escritor.async_wait(com_erro(ignorado));
        }
        if (ec == websocket::error::closed) {
            if (ws.reason().code == kCodigoTokenRejeitado) co_return Desfecho{Desfecho::Tipo::token_rejeitado, {}};
            co_return Desfecho{Desfecho::Tipo::encerrada, {}};
        }
        // The peer went away without a closing handshake (TLS included): a plain end of stream.
        if (ec == asio::error::eof || ec == ssl::error::stream_truncated)
            co_return Desfecho{Desfecho::Tipo::encerrada, {}};
        if (ec == asio::error::operation_aborted && conexao.erro_de_escrita)
            co_return Desfecho{Desfecho::Tipo::encerrada_com_erro, conexao.erro_de_escrita->message()};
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
            co_await ws.async_write(asio::buffer(status), com_erro(ec));
            if (ec) co_return falha_de_escrita(ws, conexao, ec);
            if (conexao.acabou) co_return;
        }
        for (;;) {
            if (conexao.acabou) co_return;
            if (!pendente_) pendente_ = alcas_.fila_de_saida->tirar();
            if (!pendente_) {
                sinal_.expires_at(asio::steady_timer::time_point::max());
                co_await sinal_.async_wait(com_erro(ec));
                continue;
            }
            co_await ws.async_write(asio::buffer(*pendente_), com_erro(ec));
            // A text whose send failed is kept and goes first after the next replay.
            if (ec) co_return falha_de_escrita(ws, conexao, ec);
            pendente_.reset();
        }
    }

    template <class Ws>
    void falha_de_escrita(Ws& ws, Conexao& conexao, const beast::error_code& ec) {
        // Aborted or closed writes come from the end of the connection that reading reports.
        if (ec == asio::error::operation_aborted || ec == websocket::error::closed) return;
        conexao.erro_de_escrita = ec;
        beast::get_lowest_layer(ws).close();
    }

    Fio fio_;
    std::string endereco_;
    ConfiguracaoDoCanal configuracao_;
    AlcasDoCanal alcas_;
    asio::steady_timer sinal_;  // wakes the writer: new text queued, or the connection ended
    std::optional<std::string> pendente_;
    SituacaoDoCanal situacao_ = SituacaoDoCanal::desconectado;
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
    auto tarefa = std::make_shared<TarefaDoCanal>(asio::make_strand(contexto), std::move(endereco),
                                                  std::move(configuracao), alcas);
    tarefa->comecar();
    return alcas;
}

}  // namespace miru::canal
MIRU_COROTINAS_FIM
