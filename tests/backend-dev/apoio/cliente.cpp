// Beast lives only in this file of the tests: it is slow to compile.
#include "apoio/cliente.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "comum/asio.h"

namespace miru::teste {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Limit for one network step, not for a whole request: pedir renews it before the connect, the
// write and the read, so a call may take close to 30 seconds before it fails.
constexpr auto kPrazo = std::chrono::seconds(10);

// The size test comes first because std::equal reads as many characters from b as a has. The casts
// are needed since tolower is undefined for a negative char.
bool iguais_sem_caixa(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Runs one asynchronous operation to its end on a private io_context.
template <class Iniciar>
beast::error_code rodar(asio::io_context& contexto, Iniciar iniciar) {
    // The handler writes to these two locals by reference, so this function has to stay here until
    // the handler has run or the context has no work left.
    beast::error_code resultado;
    bool feito = false;
    // The variadic tail takes the byte count that reads and writes pass after the error code.
    iniciar([&](beast::error_code ec, auto&&...) {
        resultado = ec;
        feito = true;
    });
    // Only until this operation ends: a WebSocket keeps its idle timer armed all the time.
    contexto.restart();
    // run_one returns 0 once the context has no work, which ends the loop with feito still false.
    // The restart above is needed because a context that ran dry in an earlier call stays stopped.
    while (!feito && contexto.run_one()) {
    }
    if (!feito) ADD_FAILURE() << "operacao nao terminou";
    return resultado;
}

tcp::endpoint local(std::uint16_t porta) { return {asio::ip::make_address_v4("127.0.0.1"), porta}; }

}  // namespace

std::optional<std::string> RespostaHttp::cabecalho(const std::string& nome) const {
    for (const auto& [n, v] : cabecalhos)
        if (iguais_sem_caixa(n, nome)) return v;
    return std::nullopt;
}

// Keeps arrival order, and an absent header gives an empty list.
std::vector<std::string> RespostaHttp::todos(const std::string& nome) const {
    std::vector<std::string> saida;
    for (const auto& [n, v] : cabecalhos)
        if (iguais_sem_caixa(n, nome)) saida.push_back(v);
    return saida;
}

// The last argument turns exceptions off, so a caller can ask is_object or contains about a reply
// that is not JSON.
json RespostaHttp::json_do_corpo() const { return json::parse(corpo, nullptr, false); }

// A network error fails the test and returns an empty reply with status 0, so a caller that goes
// on sees no valid status.
RespostaHttp ClienteHttp::pedir(const std::string& metodo, const std::string& alvo, const std::optional<json>& corpo,
                                const Cabecalhos& extras) {
    asio::io_context contexto;
    beast::tcp_stream stream(contexto);
    stream.expires_after(kPrazo);
    auto ec = rodar(contexto, [&](auto fim) { stream.async_connect(local(porta_), fim); });
    if (ec) {
        ADD_FAILURE() << "conexao: " << ec.message();
        return {};
    }
    http::request<http::string_body> pedido{http::string_to_verb(metodo), alvo, 11};
    pedido.set(http::field::host, "127.0.0.1:" + std::to_string(porta_));
    if (corpo) {
        pedido.set(http::field::content_type, "application/json");
        pedido.body() = corpo->dump();
    }
    std::string cookie;
    // Joins the jar in name order: a=1 and b=2 become "a=1; b=2".
    for (const auto& [nome, valor] : cookies_) cookie += (cookie.empty() ? "" : "; ") + nome + "=" + valor;
    if (!cookie.empty()) pedido.set(http::field::cookie, cookie);
    // set replaces a field of the same name, so the extras come last and can override Host, Cookie
    // or Content-Type.
    for (const auto& [nome, valor] : extras) pedido.set(nome, valor);
    // Works out Content-Length from the body, so it has to follow the last change to it.
    pedido.prepare_payload();

    stream.expires_after(kPrazo);
    ec = rodar(contexto, [&](auto fim) { http::async_write(stream, pedido, fim); });
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> leitor;
    // 128 << 20 is 134217728 bytes, well above Beast's default limit for a response.
    leitor.body_limit(std::size_t{128} << 20);
    // A HEAD answer may announce a length and send no body; without the skip the read would wait
    // for those bytes.
    if (metodo == "HEAD") leitor.skip(true);
    if (!ec) {
        stream.expires_after(kPrazo);
        ec = rodar(contexto, [&](auto fim) { http::async_read(stream, buffer, leitor, fim); });
    }
    if (ec) {
        ADD_FAILURE() << metodo << " " << alvo << ": " << ec.message();
        return {};
    }
    auto resposta = leitor.release();
    RespostaHttp saida;
    saida.status = resposta.result_int();
    for (const auto& campo : resposta) saida.cabecalhos.emplace_back(std::string(campo.name_string()), std::string(campo.value()));
    saida.corpo = resposta.body();
    for (const auto& definicao : saida.todos("set-cookie")) {
        // For "miru_renovacao=abc; Path=/" igual is 14 and fim is 18, so the value starts at 15
        // and has 18 - 14 - 1 = 3 characters.
        auto igual = definicao.find('=');
        auto fim = definicao.find(';');
        auto nome = definicao.substr(0, igual);
        auto valor = definicao.substr(igual + 1, fim == std::string::npos ? std::string::npos : fim - igual - 1);
        // Max-Age=0 is the one attribute the jar obeys. It ignores Path and never expires a cookie
        // by time.
        if (definicao.find("Max-Age=0") != std::string::npos) cookies_.erase(nome);
        else cookies_[nome] = valor;
    }
    return saida;
}

// Reads until the server closes, so the request has to ask for that with Connection: close, or the
// last read runs into the deadline.
std::string trocar_bytes(std::uint16_t porta, const std::string& pedido) {
    asio::io_context contexto;
    beast::tcp_stream stream(contexto);
    stream.expires_after(kPrazo);
    auto ec = rodar(contexto, [&](auto fim) { stream.async_connect(local(porta), fim); });
    if (!ec) ec = rodar(contexto, [&](auto fim) { asio::async_write(stream, asio::buffer(pedido), fim); });
    std::string recebido;
    std::array<char, 8192> pedaco{};
    while (!ec) {
        std::size_t lidos = 0;
        stream.expires_after(kPrazo);
        // Done by hand instead of through rodar, which drops the byte count needed here.
        bool feito = false;
        stream.async_read_some(asio::buffer(pedaco), [&](beast::error_code e, std::size_t n) {
            ec = e;
            lidos = n;
            feito = true;
        });
        contexto.restart();
        while (!feito && contexto.run_one()) {
        }
        if (!feito) ADD_FAILURE() << "leitura nao terminou";
        // Runs before ec is looked at again; at the end of the stream lidos is 0 and nothing is
        // added.
        recebido.append(pedaco.data(), lidos);
    }
    if (ec != asio::error::eof) ADD_FAILURE() << "a conexao terminou com " << ec.message() << ", nao fechada";
    return recebido;
}

// contexto is declared before ws because ws is built on it and has to be destroyed first.
struct ClienteWs::Impl {
    asio::io_context contexto;
    websocket::stream<beast::tcp_stream> ws{contexto};
    bool aberto = false;
    std::optional<unsigned> recusa;
    std::optional<std::uint16_t> fechamento;
};

ClienteWs::ClienteWs(std::uint16_t porta, const std::optional<std::string>& autorizacao, const std::string& alvo,
                     const std::string& host)
    : impl_(std::make_unique<Impl>()) {
    auto& ws = impl_->ws;
    beast::get_lowest_layer(ws).expires_after(kPrazo);
    auto ec = rodar(impl_->contexto, [&](auto fim) { beast::get_lowest_layer(ws).async_connect(local(porta), fim); });
    if (ec) {
        ADD_FAILURE() << "conexao: " << ec.message();
        return;
    }
    // The TCP deadline set for the connect would otherwise still run under the WebSocket, whose
    // own timeouts take over from here.
    beast::get_lowest_layer(ws).expires_never();
    websocket::stream_base::timeout prazos{};
    prazos.handshake_timeout = kPrazo;
    prazos.idle_timeout = kPrazo;
    // Pings would keep a quiet channel alive; without them ler fails after 10 idle seconds.
    prazos.keep_alive_pings = false;
    ws.set_option(prazos);
    // Captures a copy because the stream keeps the decorator and runs it later, inside the
    // handshake.
    ws.set_option(websocket::stream_base::decorator([autorizacao](websocket::request_type& pedido) {
        if (autorizacao) pedido.set(http::field::authorization, *autorizacao);
    }));
    websocket::response_type resposta;
    ec = rodar(impl_->contexto, [&](auto fim) { ws.async_handshake(resposta, host, alvo, fim); });
    if (ec) {
        // An ordinary HTTP answer such as 401 is a result that a test may want, so it goes to
        // recusa and does not fail the test.
        if (resposta.result_int() != 0 && resposta.result() != http::status::switching_protocols)
            impl_->recusa = resposta.result_int();
        else ADD_FAILURE() << "abertura: " << ec.message();
        return;
    }
    impl_->aberto = true;
}

ClienteWs::~ClienteWs() {
    // Drops the socket without a closing handshake, so the destructor does not wait for the
    // server.
    if (!impl_->aberto) return;
    beast::error_code ignorado;
    beast::get_lowest_layer(impl_->ws).socket().close(ignorado);
}

bool ClienteWs::aberto() const { return impl_->aberto; }
std::optional<unsigned> ClienteWs::recusa() const { return impl_->recusa; }
std::optional<std::uint16_t> ClienteWs::fechamento() const { return impl_->fechamento; }

std::optional<std::string> ClienteWs::ler() {
    if (!impl_->aberto) return std::nullopt;
    beast::flat_buffer buffer;
    auto ec = rodar(impl_->contexto, [&](auto fim) { impl_->ws.async_read(buffer, fim); });
    if (ec) {
        // Cleared on any error, so later calls return nullopt at once and the destructor leaves
        // the socket alone.
        impl_->aberto = false;
        // A close by the server is a normal end and keeps its code; other errors fail the test and
        // leave fechamento empty.
        if (ec == websocket::error::closed) impl_->fechamento = impl_->ws.reason().code;
        else ADD_FAILURE() << "leitura do canal: " << ec.message();
        return std::nullopt;
    }
    return beast::buffers_to_string(buffer.data());
}

void ClienteWs::enviar(const std::string& texto) {
    // The buffer only refers to texto, which stays valid because rodar blocks until the write
    // ends.
    auto ec = rodar(impl_->contexto, [&](auto fim) { impl_->ws.async_write(asio::buffer(texto), fim); });
    if (ec) ADD_FAILURE() << "envio no canal: " << ec.message();
}

}  // namespace miru::teste
