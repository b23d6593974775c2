#include "verificador/rede.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <sodium.h>

#include "comum/asio.h"

MIRU_COROTINAS_INICIO

namespace miru::verificador {

using asio::ip::tcp;

namespace {

// One io_context on one thread of its own; every socket of the server lives there.
struct Laco {
    asio::io_context contexto;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> trabalho{contexto.get_executor()};
    std::thread fio{[this] { contexto.run(); }};
    void parar() {
        trabalho.reset();
        contexto.stop();
        if (fio.joinable()) fio.join();
    }
    ~Laco() { parar(); }
};

void fechar(tcp::socket& s) {
    boost::system::error_code ignorado;
    s.shutdown(tcp::socket::shutdown_both, ignorado);
    s.close(ignorado);
}

asio::awaitable<void> copiar(std::shared_ptr<tcp::socket> de, std::shared_ptr<tcp::socket> para) {
    std::array<char, 16384> bloco;
    try {
        for (;;) {
            const std::size_t lidos = co_await de->async_read_some(asio::buffer(bloco), asio::use_awaitable);
            co_await asio::async_write(*para, asio::buffer(bloco.data(), lidos), asio::use_awaitable);
        }
    } catch (const std::exception&) {
    }
    fechar(*de);
    fechar(*para);
}

// Accepts until the listener closes, each connection served by a coroutine of its own.
template <class Atender>
asio::awaitable<void> aceitar_cada(tcp::acceptor& ouvinte, asio::io_context& contexto, Atender atender) {
    for (;;) {
        auto cliente = std::make_shared<tcp::socket>(contexto);
        try {
            co_await ouvinte.async_accept(*cliente, asio::use_awaitable);
        } catch (const std::exception&) {
            co_return;
        }
        asio::co_spawn(contexto, atender(cliente), asio::detached);
    }
}

std::string minusculas(std::string texto) {
    std::transform(texto.begin(), texto.end(), texto.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return texto;
}

std::string aparado(std::string_view texto) {
    while (!texto.empty() && (texto.front() == ' ' || texto.front() == '\t')) texto.remove_prefix(1);
    while (!texto.empty() && (texto.back() == ' ' || texto.back() == '\t' || texto.back() == '\r')) texto.remove_suffix(1);
    return std::string(texto);
}

std::string base64(const std::string& texto) {
    std::string saida(sodium_base64_encoded_len(texto.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(saida.data(), saida.size(), reinterpret_cast<const unsigned char*>(texto.data()), texto.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    saida.resize(std::char_traits<char>::length(saida.c_str()));
    return saida;
}

struct Cabeca {
    std::string metodo, alvo, versao;
    std::vector<std::pair<std::string, std::string>> campos;  // names in lower case
    std::optional<std::string> campo(const std::string& nome) const {
        for (const auto& [n, v] : campos)
            if (n == nome) return v;
        return std::nullopt;
    }
};

std::optional<Cabeca> ler_cabeca(const std::string& texto) {
    Cabeca cabeca;
    std::size_t fim = texto.find("\r\n");
    if (fim == std::string::npos) return std::nullopt;
    const std::string linha = texto.substr(0, fim);
    const auto a = linha.find(' ');
    const auto b = a == std::string::npos ? std::string::npos : linha.find(' ', a + 1);
    if (b == std::string::npos) return std::nullopt;
    cabeca.metodo = linha.substr(0, a);
    cabeca.alvo = linha.substr(a + 1, b - a - 1);
    cabeca.versao = linha.substr(b + 1);
    std::size_t inicio = fim + 2;
    while (inicio < texto.size()) {
        fim = texto.find("\r\n", inicio);
        if (fim == std::string::npos) fim = texto.size();
        if (fim == inicio) break;
        const std::string campo = texto.substr(inicio, fim - inicio);
        const auto dois_pontos = campo.find(':');
        if (dois_pontos == std::string::npos) return std::nullopt;
        cabeca.campos.emplace_back(minusculas(aparado(campo.substr(0, dois_pontos))), aparado(campo.substr(dois_pontos + 1)));
        inicio = fim + 2;
    }
    return cabeca;
}

bool nome_local(const std::string& host) {
    const std::string nome = minusculas(host);
    return nome == "localhost" || nome.ends_with(".localhost") || nome == "127.0.0.1";
}

}  // namespace

DecisaoDoProxy decidir(const std::string& texto, const std::string& usuario, const std::string& senha) {
    DecisaoDoProxy decisao;
    const auto cabeca = ler_cabeca(texto);
    if (!cabeca) {
        decisao.status = 400;
        return decisao;
    }
    // Asked for first: a client sends its credentials only once challenged.
    const auto credenciais = cabeca->campo("proxy-authorization");
    const std::string esperado = "Basic " + base64(usuario + ":" + senha);
    if (!credenciais || credenciais->size() != esperado.size() ||
        sodium_memcmp(credenciais->data(), esperado.data(), esperado.size()) != 0) {
        decisao.status = 407;
        return decisao;
    }
    static constexpr std::string_view kEsquema = "http://";
    if (cabeca->metodo == "CONNECT" || !cabeca->alvo.starts_with(kEsquema)) {
        decisao.status = 405;
        return decisao;
    }
    const std::string resto = cabeca->alvo.substr(kEsquema.size());
    const auto barra = resto.find('/');
    const std::string autoridade = resto.substr(0, barra);
    decisao.caminho = barra == std::string::npos ? "/" : resto.substr(barra);
    const auto dois_pontos = autoridade.rfind(':');
    const std::string host = autoridade.substr(0, dois_pontos);
    unsigned porta = 80;
    if (dois_pontos != std::string::npos) {
        const std::string numero = autoridade.substr(dois_pontos + 1);
        auto [p, e] = std::from_chars(numero.data(), numero.data() + numero.size(), porta);
        if (numero.empty() || e != std::errc{} || p != numero.data() + numero.size() || porta == 0 || porta > 65535) {
            decisao.status = 400;
            return decisao;
        }
    }
    if (!nome_local(host) || autoridade.find('@') != std::string::npos) {
        decisao.status = 403;
        return decisao;
    }
    decisao.encaminhar = true;
    decisao.host = "127.0.0.1";
    decisao.porta = static_cast<std::uint16_t>(porta);
    return decisao;
}

// --- The relay ---

struct Retransmissor::Impl {
    std::uint16_t destino;
    std::uint16_t porta = 0;
    Laco laco;
    std::optional<tcp::acceptor> ouvinte;
    std::set<std::shared_ptr<tcp::socket>> abertos;
    // The thread ends first: nothing touches the sockets while they go.
    ~Impl() {
        laco.parar();
        ouvinte.reset();
        abertos.clear();
    }

    asio::awaitable<void> ligar(std::shared_ptr<tcp::socket> cliente) {
        auto servidor = std::make_shared<tcp::socket>(laco.contexto);
        try {
            co_await servidor->async_connect({asio::ip::address_v4::loopback(), destino}, asio::use_awaitable);
        } catch (const std::exception&) {
            fechar(*cliente);
            co_return;
        }
        abertos.insert(cliente);
        abertos.insert(servidor);
        asio::co_spawn(laco.contexto, copiar(cliente, servidor), asio::detached);
        asio::co_spawn(laco.contexto, copiar(servidor, cliente), asio::detached);
    }
};

Retransmissor::Retransmissor(std::uint16_t destino) : impl_(std::make_unique<Impl>()) { impl_->destino = destino; }
Retransmissor::~Retransmissor() = default;

Resultado<void> Retransmissor::iniciar() {
    std::promise<Resultado<void>> pronto;
    auto futuro = pronto.get_future();
    asio::post(impl_->laco.contexto, [this, &pronto] {
        auto& i = *impl_;
        try {
            tcp::endpoint ponto{asio::ip::address_v4::loopback(), i.porta};
            i.ouvinte.emplace(i.laco.contexto);
            i.ouvinte->open(ponto.protocol());
            i.ouvinte->set_option(tcp::acceptor::reuse_address(true));
            i.ouvinte->bind(ponto);
            i.ouvinte->listen();
            i.porta = i.ouvinte->local_endpoint().port();
            asio::co_spawn(i.laco.contexto,
                           aceitar_cada(*i.ouvinte, i.laco.contexto, [&i](auto cliente) { return i.ligar(cliente); }),
                           asio::detached);
            pronto.set_value(sucesso());
        } catch (const std::exception& e) {
            i.ouvinte.reset();
            pronto.set_value(erro(std::string("retransmissor sem porta: ") + e.what()));
        }
    });
    return futuro.get();
}

void Retransmissor::parar() {
    std::promise<void> feito;
    auto futuro = feito.get_future();
    asio::post(impl_->laco.contexto, [this, &feito] {
        auto& i = *impl_;
        if (i.ouvinte) {
            boost::system::error_code ignorado;
            i.ouvinte->close(ignorado);
            i.ouvinte.reset();
        }
        for (const auto& s : i.abertos) fechar(*s);
        i.abertos.clear();
        feito.set_value();
    });
    futuro.wait();
}

std::uint16_t Retransmissor::porta() const { return impl_->porta; }

// --- The proxy ---

struct ProxyComSenha::Impl {
    std::string usuario, senha;
    Laco laco;
    std::optional<tcp::acceptor> ouvinte;
    std::uint16_t porta = 0;
    mutable std::mutex trava;
    std::vector<PedidoAoProxy> vistos;
    ~Impl() {
        laco.parar();
        ouvinte.reset();
    }

    void anotar(PedidoAoProxy pedido) {
        std::lock_guard guarda(trava);
        vistos.push_back(std::move(pedido));
    }

    // One request per connection: forwarded with "Connection: close", its answer relayed until
    // the backend closes. Clients open a new connection for the next one.
    asio::awaitable<void> atender(std::shared_ptr<tcp::socket> cliente) {
        try {
            std::string lido;
            const std::size_t fim_da_cabeca =
                co_await asio::async_read_until(*cliente, asio::dynamic_buffer(lido, 65536), "\r\n\r\n", asio::use_awaitable);
            const std::string cabeca = lido.substr(0, fim_da_cabeca);
            std::string corpo = lido.substr(fim_da_cabeca);
            const auto decisao = decidir(cabeca, usuario, senha);
            const auto lida = ler_cabeca(cabeca);
            PedidoAoProxy visto{lida ? lida->metodo : "?", lida ? lida->alvo : "?", decisao.status != 407, decisao.status};
            if (!decisao.encaminhar) {
                anotar(visto);
                std::string resposta = "HTTP/1.1 " + std::to_string(decisao.status) +
                                       (decisao.status == 407 ? " Proxy Authentication Required\r\n"
                                                                  "Proxy-Authenticate: Basic realm=\"miru-verificador\"\r\n"
                                                              : " Recusado\r\n") +
                                       "Content-Length: 0\r\nConnection: close\r\n\r\n";
                co_await asio::async_write(*cliente, asio::buffer(resposta), asio::use_awaitable);
                fechar(*cliente);
                co_return;
            }
            std::size_t tamanho = 0;
            if (auto campo = lida->campo("content-length")) {
                std::from_chars(campo->data(), campo->data() + campo->size(), tamanho);
                while (corpo.size() < tamanho) {
                    std::array<char, 16384> bloco;
                    const std::size_t n = co_await cliente->async_read_some(asio::buffer(bloco), asio::use_awaitable);
                    corpo.append(bloco.data(), n);
                }
            }
            std::string pedido = lida->metodo + " " + decisao.caminho + " HTTP/1.1\r\n";
            for (const auto& [nome, valor] : lida->campos)
                if (!nome.starts_with("proxy-") && nome != "connection" && nome != "keep-alive")
                    pedido += nome + ": " + valor + "\r\n";
            pedido += "connection: close\r\n\r\n" + corpo;
            auto servidor = std::make_shared<tcp::socket>(laco.contexto);
            co_await servidor->async_connect({asio::ip::make_address(decisao.host), decisao.porta}, asio::use_awaitable);
            co_await asio::async_write(*servidor, asio::buffer(pedido), asio::use_awaitable);
            visto.status = 200;
            anotar(visto);
            co_await copiar(servidor, cliente);
        } catch (const std::exception&) {
            fechar(*cliente);
        }
    }
};

ProxyComSenha::ProxyComSenha(std::string usuario, std::string senha) : impl_(std::make_unique<Impl>()) {
    impl_->usuario = std::move(usuario);
    impl_->senha = std::move(senha);
}

ProxyComSenha::~ProxyComSenha() = default;

Resultado<void> ProxyComSenha::iniciar() {
    try {
        tcp::endpoint ponto{asio::ip::address_v4::loopback(), 0};
        impl_->ouvinte.emplace(impl_->laco.contexto, ponto);
        impl_->porta = impl_->ouvinte->local_endpoint().port();
    } catch (const std::exception& e) {
        return erro(std::string("proxy sem porta: ") + e.what());
    }
    auto& i = *impl_;
    asio::co_spawn(i.laco.contexto,
                   aceitar_cada(*i.ouvinte, i.laco.contexto, [&i](auto cliente) { return i.atender(cliente); }),
                   asio::detached);
    return sucesso();
}

std::uint16_t ProxyComSenha::porta() const { return impl_->porta; }

std::vector<PedidoAoProxy> ProxyComSenha::pedidos() const {
    std::lock_guard guarda(impl_->trava);
    return impl_->vistos;
}

}  // namespace miru::verificador

MIRU_COROTINAS_FIM
