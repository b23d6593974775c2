/*
 * Performs a GET as a chain of coroutines: obter opens a strand, obter_no_strand loops over
 * redirects, um_pedido uses one connection per hop, and trocar writes the request and reads the
 * answer over TLS or plain TCP. The end instant is computed once, before the first hop, so all
 * hops share one total, while the allowed silence starts again after each step. The outcome
 * travels back through a shared optional.
 */
#include "atualizacao/http.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "servicos/manifesto.h"
#include "rede/conexao.h"

namespace miru::atualizacao {

namespace http = boost::beast::http;

namespace {

// Makes an awaited operation store its failure in ec instead of throwing, so ec must outlive the
// operation.
auto com_erro(boost::system::error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

// Each step that moves (connected, request written, bytes read) pushes the deadline back.
template <class Fluxo>
asio::awaitable<boost::system::error_code> trocar(Fluxo& fluxo, const http::request<http::empty_body>& pedido,
                                                  http::response_parser<http::string_body>& leitor,
                                                  const std::function<void()>& andou) {
    boost::system::error_code ec;
    co_await http::async_write(fluxo, pedido, com_erro(ec));
    if (ec) co_return ec;
    andou();
    // Bytes received but not yet taken by the parser wait here between reads, so the buffer must
    // outlive each turn of the loop.
    boost::beast::flat_buffer buffer;
    while (!leitor.is_done()) {
        co_await http::async_read_some(fluxo, buffer, leitor, com_erro(ec));
        if (ec) co_return ec;
        andou();
    }
    co_return ec;
}

// The deadline of the next step: the silence allowed, within what is left of the total.
std::chrono::steady_clock::duration prazo(const LimitesDoPedido& limites, std::chrono::steady_clock::time_point fim) {
    const auto agora = std::chrono::steady_clock::now();
    // Past the end the step gets zero, not a negative duration.
    if (fim <= agora) return std::chrono::steady_clock::duration::zero();
    // With 30 s of silence allowed and 12 s left of the total, the step gets 12 s.
    return std::min(limites.silencio, fim - agora);
}

// One request on its own connection; the connection is closed at the end.
asio::awaitable<Resultado<http::response<http::string_body>>> um_pedido(
    std::shared_ptr<rede::Conexao> conexao, Url url, std::string aceitar, LimitesDoPedido limites,
    std::chrono::steady_clock::time_point fim) {
    const std::function<void()> andou = [conexao, limites, fim] { conexao->definir_prazo(prazo(limites, fim)); };
    // Set before connecting, so the connection attempt has a deadline too.
    andou();
    auto conectada = co_await conexao->conectar(url.servidor, url.porta, url.comTls);
    if (!conectada) co_return erro(conectada.erro());
    andou();

    // 11 is Beast's notation for HTTP/1.1.
    http::request<http::empty_body> pedido{http::verb::get, url.alvo, 11};
    pedido.set(http::field::host, url.cabecalho_host());
    pedido.set(http::field::accept, aceitar);
    pedido.set(http::field::user_agent, "miru-cliente/" + std::string(manifesto::versao()));
    pedido.set(http::field::connection, "close");

    http::response_parser<http::string_body> leitor;
    // Replaces Beast's default limit for responses; a larger body ends the read with an error, not
    // with a truncated answer.
    leitor.body_limit(limites.corpo);
    boost::system::error_code ec;
    if (auto* tls = conexao->tls()) ec = co_await trocar(*tls, pedido, leitor, andou);
    else ec = co_await trocar(conexao->tcp(), pedido, leitor, andou);
    // A TLS peer that drops the connection right after a complete answer is no failure.
    if (ec == asio::ssl::error::stream_truncated && leitor.is_done()) ec = {};
    conexao->fechar();
    // An expired deadline is a failure even when ec is clear.
    if (ec || conexao->expirou()) co_return erro(conexao->texto_do_erro(ec));
    co_return leitor.release();
}

// Follows redirects until a final answer or an error. obter dereferences saida without testing it,
// so each co_return here must fill it first.
asio::awaitable<void> obter_no_strand(std::shared_ptr<std::optional<Resultado<RespostaHttp>>> saida, Url url,
                                      std::string aceitar, LimitesDoPedido limites) {
    try {
        const auto agora = std::chrono::steady_clock::now();
        // Adding the default total, duration::max(), to the current time would overflow; the test
        // subtracts instead and pins the end to time_point::max().
        const auto fim = limites.total >= std::chrono::steady_clock::time_point::max() - agora
                             ? std::chrono::steady_clock::time_point::max()
                             : agora + limites.total;
        for (int saltos = 0;; ++saltos) {
            auto conexao = rede::Conexao::criar(co_await asio::this_coro::executor);
            auto resposta = co_await um_pedido(conexao, url, aceitar, limites, fim);
            if (!resposta) {
                saida->emplace(erro(resposta.erro()));
                co_return;
            }
            const unsigned status = resposta->result_int();
            const bool redireciona = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
            if (!redireciona) {
                saida->emplace(RespostaHttp{status, std::move(resposta->body())});
                co_return;
            }
            // saltos counts the redirects already followed. With a maximum of 5, the sixth request
            // (saltos == 5) may still bring the final answer, but one more redirect from it is an
            // error.
            if (saltos == kMaximoDeRedirecionamentos) {
                saida->emplace(erro("redirecionamentos demais a partir de " + url.texto()));
                co_return;
            }
            const auto local = resposta->find(http::field::location);
            if (local == resposta->end()) {
                saida->emplace(erro("redirecionamento sem Location em " + url.texto()));
                co_return;
            }
            // Location may be relative, so it is resolved against the address that has just
            // answered, not against the first one.
            auto proxima =
                a_partir_de(url, resolver_url(url, std::string_view(local->value().data(), local->value().size())));
            if (!proxima) {
                saida->emplace(erro(proxima.erro()));
                co_return;
            }
            url = std::move(*proxima);
        }
    } catch (const std::exception& e) {
        saida->emplace(erro(e.what()));
    }
}

}  // namespace

asio::awaitable<Resultado<RespostaHttp>> obter(Url url, std::string aceitar, LimitesDoPedido limites) {
    // Each fetch runs on its own strand: the deadline's handler never races its I/O.
    auto saida = std::make_shared<std::optional<Resultado<RespostaHttp>>>();
    auto executor = co_await asio::this_coro::executor;
    // The coroutine owns its arguments: url and aceitar are moved in, and saida is shared because
    // it is read here after the coroutine has ended.
    co_await asio::co_spawn(asio::make_strand(executor),
                            obter_no_strand(saida, std::move(url), std::move(aceitar), limites),
                            asio::use_awaitable);
    co_return std::move(**saida);
}

}  // namespace miru::atualizacao
