// The channel task. Beast lives only in this file: it is slow to compile.
#include "canal/canal.h"  // first: Asio's coroutine support comes in through comum/asio.h

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "auth/armazem.h"
#include "canal/endereco.h"
#include "canal/fila_duravel.h"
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
constexpr std::uint16_t kCodigoMensagemGrande = 1009;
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
    // Confirmation: texts written since the last ping of ours, and when that went.
    std::chrono::steady_clock::time_point ultimo_ping{};
    std::size_t bytes_sem_ping = 0;
    bool textos_sem_ping = false;
    bool sondar = false;  // verificar_agora() asked for a ping
};

// Our pings carry "c" and the handed-out count they confirm up to; any other pong (the
// backend's own heartbeat, say) confirms nothing.
constexpr char kPrefixoDoPing = 'c';

std::optional<std::uint64_t> ordem_do_pong(beast::string_view carga) {
    if (carga.size() < 2 || carga.front() != kPrefixoDoPing) return std::nullopt;
    std::uint64_t ordem = 0;
    auto [fim, ec] = std::from_chars(carga.data() + 1, carga.data() + carga.size(), ordem);
    if (ec != std::errc() || fim != carga.data() + carga.size()) return std::nullopt;
    return ordem;
}

// Why an opening failed, in words a support person can act on.
std::string motivo_da_falha(const beast::error_code& ec, const char* etapa, std::chrono::milliseconds prazo) {
    if (ec == beast::error::timeout) {
        const std::string tempo = prazo.count() % 1000 == 0 ? std::to_string(prazo.count() / 1000) + " s"
                                                            : std::to_string(prazo.count()) + " ms";
        return "sem resposta do backend em " + tempo + " (" + etapa + ")";
    }
    return ec.message() + " (" + etapa + ")";
}

// A refused certificate, said for what it is (OpenSSL's own words follow).
std::string motivo_do_certificado(SSL* ssl, const std::string& servidor) {
    const long v = SSL_get_verify_result(ssl);
    if (v == X509_V_OK) return {};
    std::string motivo;
    switch (v) {
        case X509_V_ERR_CERT_HAS_EXPIRED: motivo = "certificado do backend expirado"; break;
        case X509_V_ERR_CERT_NOT_YET_VALID: motivo = "certificado do backend ainda nao valido"; break;
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH: motivo = "certificado do backend nao e de " + servidor; break;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
            motivo = "certificado do backend de emissor desconhecido";
            break;
        default: motivo = "certificado do backend recusado"; break;
    }
    return motivo + " (" + X509_verify_cert_error_string(v) + ")";
}

// An answer to the upgrade that was not one: its status says whose side is wrong (401: the
// token; 502, 503: the way to the backend or the backend itself).
std::string motivo_da_recusa(const websocket::response_type& resposta) {
    const unsigned codigo = resposta.result_int();
    std::string texto = "o backend respondeu HTTP " + std::to_string(codigo);
    const auto frase = resposta.reason();
    if (!frase.empty()) texto += " " + std::string(frase);
    texto += " em vez de abrir o canal";
    switch (codigo) {
        case 401: texto += " (token nao aceito)"; break;
        case 403: texto += " (acesso negado)"; break;
        case 502: texto += " (o intermediario nao alcancou o backend)"; break;
        case 503: texto += " (backend indisponivel)"; break;
        case 504: texto += " (o intermediario nao teve resposta do backend)"; break;
        default: break;
    }
    return texto;
}

class TarefaDoCanal : public std::enable_shared_from_this<TarefaDoCanal> {
public:
    TarefaDoCanal(Fio fio, std::string endereco, ConfiguracaoDoCanal configuracao, AlcasDoCanal alcas)
        : fio_(std::move(fio)), endereco_(std::move(endereco)),
          configuracao_(std::move(configuracao)), alcas_(std::move(alcas)), sinal_(fio_), fim_da_drenagem_(fio_) {}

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
                           pedir([](TarefaDoCanal& t) { t.verificar(); }),
                           [fraca = weak_from_this(), fio = fio_](std::chrono::milliseconds prazo) {
                               if (fraca.expired()) return;
                               asio::post(fio, [fraca, prazo] {
                                   if (auto tarefa = fraca.lock()) tarefa->drenar(prazo);
                               });
                           });
        asio::co_spawn(fio_, viver(shared_from_this()), asio::detached);
    }

private:
    // Whoever waits for the end of the process (VidaDoCanal::encerrar) hears of it.
    struct AvisoDoFim {
        std::shared_ptr<VidaDoCanal> vida;
        ~AvisoDoFim() { vida->terminou(); }
    };

    static asio::awaitable<void> viver(std::shared_ptr<TarefaDoCanal> self) {
        AvisoDoFim fim{self->alcas_.vida};
        auto atraso = kPrimeiroAtraso;
        while (!self->parar_) {
            if (self->drenando_) co_return;  // ending, and no connection to drain through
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
            if (self->parar_ || self->drenando_) co_return;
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

    // On the strand: the process is ending. An open connection sends and confirms what the
    // queue holds, within `prazo`; anything else ends now.
    void drenar(std::chrono::milliseconds prazo) {
        drenando_ = true;
        if (!sondar_atual_) {
            interromper(true);
            return;
        }
        fim_da_drenagem_.expires_after(prazo);
        fim_da_drenagem_.async_wait([fraca = weak_from_this()](beast::error_code ec) {
            auto tarefa = fraca.lock();
            if (!ec && tarefa) tarefa->interromper(true);
        });
        sinal_.cancel();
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
            interrupcao = [&ws] { encerrar_transporte(ws); };
            beast::get_lowest_layer(ws).expires_after(configuracao_.prazos.abertura);
            co_await beast::get_lowest_layer(ws).async_connect(destinos, com_erro(ec));
            if (ec) co_return falhou(motivo_da_falha(ec, "conexao TCP", configuracao_.prazos.abertura));
            vigiar(beast::get_lowest_layer(ws).socket(), configuracao_.prazos);
            co_return co_await abrir(ws, *endereco);
        }
        websocket::stream<beast::ssl_stream<TransporteAnotado<beast::tcp_stream>>> ws(fio_, *contexto);
        if (auto v = rede::verificar_servidor(ws.next_layer().native_handle(), endereco->servidor); !v)
            co_return falhou(v.erro());
        interrupcao = [&ws] { encerrar_transporte(ws); };
        beast::get_lowest_layer(ws).expires_after(configuracao_.prazos.abertura);
        co_await beast::get_lowest_layer(ws).async_connect(destinos, com_erro(ec));
        if (ec) co_return falhou(motivo_da_falha(ec, "conexao TCP", configuracao_.prazos.abertura));
        vigiar(beast::get_lowest_layer(ws).socket(), configuracao_.prazos);
        beast::get_lowest_layer(ws).expires_after(configuracao_.prazos.abertura);
        co_await ws.next_layer().async_handshake(ssl::stream_base::client, com_erro(ec));
        if (ec) {
            if (auto certificado = motivo_do_certificado(ws.next_layer().native_handle(), endereco->servidor);
                !certificado.empty())
                co_return falhou(certificado);
            co_return falhou(motivo_da_falha(ec, "negociacao TLS", configuracao_.prazos.abertura));
        }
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
        beast::get_lowest_layer(ws).expires_after(configuracao_.prazos.abertura);
        co_await ws.async_handshake(resposta, endereco.cabecalho_host, endereco.alvo, com_erro(ec));
        if (ec == websocket::error::upgrade_declined && resposta.result_int() != 0)
            co_return falhou(motivo_da_recusa(resposta));
        if (ec) co_return falhou(motivo_da_falha(ec, "abertura do WebSocket", configuracao_.prazos.abertura));
        // From here on dead connections are the keep-alive's and the confirmations' to notice.
        beast::get_lowest_layer(ws).expires_never();
        if (resposta.find(http::field::sec_websocket_protocol) != resposta.end()) {
            // RFC 6455: a subprotocol the client did not ask for fails the connection.
            encerrar_transporte(ws);
            co_return falhou("o backend escolheu um subprotocolo que nao foi pedido");
        }
        registrar("[miru][canal] conectado ao backend");
        if (reenviar_ > 0) {
            registrar("[miru][canal] " + std::to_string(reenviar_) + " textos reenviados apos a queda");
            reenviar_ = 0;
        }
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
        ws.control_callback([this, &ws, &conexao](websocket::frame_type tipo, beast::string_view carga) {
            if (tipo == websocket::frame_type::pong) {
                auto ordem = ordem_do_pong(carga);
                if (!ordem) return;
                conexao.ping_sem_pong = false;
                conexao.prazo_do_ping.cancel();
                confirmar(*ordem);
                return;
            }
            if (tipo != websocket::frame_type::close || conexao.fechamento) return;
            conexao.fechamento = static_cast<std::uint16_t>(ws.reason().code);
            conexao.prazo_do_fechamento.expires_after(configuracao_.prazos.fim_do_fechamento);
            conexao.prazo_do_fechamento.async_wait([&ws, viva = conexao.viva](beast::error_code ec) {
                if (!ec && *viva) encerrar_transporte(ws);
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
            // The writer sends it (one ping at a time, in order with the texts); a writer stuck
            // on a dead link sends nothing, and the deadline below then ends the connection.
            conexao.sondar = true;
            sinal_.cancel();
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
            interrupcao = [&ws] { encerrar_transporte(ws); };
            ec = co_await ler(ws, conexao);
        }
        sondar_atual_ = nullptr;
        conexao.acabou = true;
        sinal_.cancel();
        encerrar_transporte(ws);  // aborts a write still pending: its text stays
        if (conexao.escritor_ativo) {
            beast::error_code ignorado;
            conexao.fim_do_escritor.expires_at(asio::steady_timer::time_point::max());
            co_await conexao.fim_do_escritor.async_wait(com_erro(ignorado));
        }
        *conexao.viva = false;
        conexao.prazo_do_fechamento.cancel();
        conexao.prazo_do_ping.cancel();
        ws.control_callback();
        // Whatever the backend has not confirmed goes first on the next connection, in order.
        reenviar_ = alcas_.fila_de_saida->devolver_nao_confirmados(conexao.fechamento == kCodigoMensagemGrande);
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

    // On the strand: a pong confirmed every text handed out up to `ordem`.
    void confirmar(std::uint64_t ordem) {
        auto confirmados = alcas_.fila_de_saida->confirmar_ate(ordem);
        if (confirmados.empty()) return;
        sinal_.cancel();  // the window has room again, or a drain may be done
        if (configuracao_.ao_confirmar) {
            try {
                configuracao_.ao_confirmar(confirmados);
            } catch (const std::exception&) {
                // a listener's fault must not stop the channel
            }
        }
    }

    template <class Ws>
    asio::awaitable<bool> pingar(Ws& ws, Conexao& conexao) {
        beast::error_code ec;
        const std::string carga = kPrefixoDoPing + std::to_string(alcas_.fila_de_saida->ordem_atual());
        conexao.ultimo_ping = std::chrono::steady_clock::now();
        conexao.bytes_sem_ping = 0;
        conexao.textos_sem_ping = false;
        conexao.sondar = false;
        co_await ws.async_ping(websocket::ping_data(carga.c_str()), com_erro(ec));
        if (ec) {
            falha_de_escrita(ws, conexao, ec);
            co_return false;
        }
        co_return true;
    }

    // First the replay of the last statuses, then the queue (whose front holds what the last
    // connection left unconfirmed). Texts go while the window has room; a ping follows them.
    template <class Ws>
    asio::awaitable<void> escrever(Ws& ws, Conexao& conexao) {
        beast::error_code ec;
        for (const std::string& status : alcas_.estado_do_canal->ultimos_status()) {
            if (conexao.acabou || !ws.is_open()) co_return;
            co_await ws.async_write(asio::buffer(status), com_erro(ec));
            if (ec) co_return falha_de_escrita(ws, conexao, ec);
        }
        FilaDeSaida& fila = *alcas_.fila_de_saida;
        const PrazosDoCanal& prazos = configuracao_.prazos;
        conexao.ultimo_ping = std::chrono::steady_clock::now() - prazos.entre_pings;
        for (;;) {
            if (conexao.acabou || !ws.is_open()) co_return;
            if (drenando_ && fila.tamanho() == 0) {
                // Everything confirmed: a normal close, answered by the backend's.
                co_await ws.async_close(websocket::close_code::normal, com_erro(ec));
                co_return;
            }
            std::optional<TextoNaFila> texto;
            if (fila.bytes_nao_confirmados() < prazos.janela) texto = fila.enviar_proximo();
            if (!texto) {
                // Nothing more to write now (the queue is empty or the window full): the ping
                // goes at once, so what the backend reads is confirmed and a link that ends later
                // resends none of it. The 200-ms batching is for texts that keep flowing.
                if (conexao.sondar || conexao.textos_sem_ping) {
                    if (!co_await pingar(ws, conexao)) co_return;
                    continue;
                }
                sinal_.expires_at(asio::steady_timer::time_point::max());
                co_await sinal_.async_wait(com_erro(ec));
                continue;
            }
            co_await ws.async_write(asio::buffer(texto->texto), com_erro(ec));
            if (ec) co_return falha_de_escrita(ws, conexao, ec);
            conexao.bytes_sem_ping += texto->texto.size();
            conexao.textos_sem_ping = true;
            if (conexao.sondar || conexao.bytes_sem_ping >= prazos.janela / 4 ||
                std::chrono::steady_clock::now() - conexao.ultimo_ping >= prazos.entre_pings) {
                if (!co_await pingar(ws, conexao)) co_return;
            }
        }
    }

    template <class Ws>
    void falha_de_escrita(Ws& ws, Conexao& conexao, const beast::error_code& ec) {
        // Aborted or closed writes come from the end of the connection that reading reports.
        if (ec == asio::error::operation_aborted || ec == websocket::error::closed) return;
        conexao.erro_de_escrita = ec;
        encerrar_transporte(ws);
    }

    Fio fio_;
    std::string endereco_;
    ConfiguracaoDoCanal configuracao_;
    AlcasDoCanal alcas_;
    asio::steady_timer sinal_;  // wakes the writer: new text queued, a pong, the connection ended
    asio::steady_timer fim_da_drenagem_;
    std::size_t reenviar_ = 0;  // unconfirmed texts the last connection left, for the log
    bool drenando_ = false;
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
    if (configuracao.guardar_fila && configuracao.pasta_de_dados) {
        // A store that cannot be opened leaves the queue in memory: the channel works as before.
        if (auto aberta = FilaDuravel::abrir(*configuracao.pasta_de_dados, configuracao.token))
            alcas.fila_de_saida->usar_gravador(aberta->fila, std::move(aberta->guardados), aberta->proximo_seq);
        else
            registrar("[miru][canal] fila de saida so na memoria: " + aberta.erro());
    }
    if (configuracao.ao_mudar) alcas.vida->ao_mudar(std::move(configuracao.ao_mudar));
    auto tarefa = std::make_shared<TarefaDoCanal>(asio::make_strand(contexto), std::move(endereco),
                                                  std::move(configuracao), alcas);
    tarefa->comecar();
    return alcas;
}

}  // namespace miru::canal
MIRU_COROTINAS_FIM
