/*
 * Makes throwaway certificates with OpenSSL and answers HTTP requests from a loopback server, so
 * client code can be tested against good, slow, silent or cut-off connections. The authority signs
 * server certificates with a key it keeps in memory, and the resulting PEM pair goes into the
 * server's TLS context. The server's own thread runs one accept coroutine, which starts another
 * coroutine per connection; that one reads a request, records it, asks the current handler for an
 * answer and ends the connection as the answer says. The test thread and the server thread share
 * the request list and the handler under one mutex.
 */
#include "apoio_rede/rede_de_teste.h"

// g++ 12 reports a false mismatched new/delete on Asio's coroutine frames (its own operator
// new and delete pair) in some template instantiations.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <fstream>
#include <random>
#include <stdexcept>

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace miru::teste {

namespace {

// Turns a false check into an exception that names the step, such as "openssl: assinar a CA", so a
// test stops at the step that failed.
void exigir(bool ok, const char* passo) {
    if (!ok) throw std::runtime_error(std::string("openssl: ") + passo);
}

std::string pem_do_certificado(X509* x) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, x);
    char* dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    // The pointer leads into the BIO's own buffer, so the bytes are copied into the string before
    // BIO_free releases them.
    std::string pem(dados, static_cast<std::size_t>(n));
    BIO_free(bio);
    return pem;
}

std::string pem_da_chave(EVP_PKEY* chave) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, chave, nullptr, nullptr, 0, nullptr, nullptr);
    char* dados = nullptr;
    const long n = BIO_get_mem_data(bio, &dados);
    std::string pem(dados, static_cast<std::size_t>(n));
    BIO_free(bio);
    return pem;
}

// The context supplies the keys behind symbolic values: "hash" is computed from the subject's
// public key and "keyid" is taken from the issuer's certificate. A self-signed certificate passes
// itself as both. X509_add_ext stores a copy, so the extension made here is freed.
void extensao(X509* x, X509* emissor, int nid, const std::string& valor) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, emissor, x, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor.c_str());
    exigir(ext != nullptr, "extensao");
    X509_add_ext(x, ext, -1);
    X509_EXTENSION_free(ext);
}

// Returns an unsigned certificate that the caller owns and must still give an issuer, extensions
// and a signature. Both times are offsets from now: minus 48 hours puts the start two days in the
// past.
X509* novo_certificado(EVP_PKEY* chave, const std::string& nome_comum, std::chrono::seconds inicio,
                       std::chrono::seconds fim) {
    // One counter serves the whole process, so certificates from the same authority get different
    // serial numbers. The random start makes a clash with another run unlikely.
    static std::atomic<long> serie{static_cast<long>(std::random_device{}() & 0xFFFFFF)};
    X509* x = X509_new();
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), ++serie);
    X509_gmtime_adj(X509_getm_notBefore(x), static_cast<long>(inicio.count()));
    X509_gmtime_adj(X509_getm_notAfter(x), static_cast<long>(fim.count()));
    X509_set_pubkey(x, chave);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(nome_comum.c_str()), -1, -1, 0);
    return x;
}

}  // namespace

// Owns both OpenSSL objects. Both free functions accept null, so destruction also works when the
// constructor throws before filling them in.
struct AutoridadeDeTeste::Impl {
    EVP_PKEY* chave = nullptr;
    X509* certificado = nullptr;
    ~Impl() {
        X509_free(certificado);
        EVP_PKEY_free(chave);
    }
};

AutoridadeDeTeste::AutoridadeDeTeste(const std::string& nome) : impl_(std::make_unique<Impl>()) {
    impl_->chave = EVP_EC_gen("P-256");
    exigir(impl_->chave != nullptr, "chave da CA");
    X509* x = novo_certificado(impl_->chave, nome, std::chrono::hours(-48), std::chrono::hours(24 * 30));
    // Issuer equal to subject makes this a self-signed root. The subject must already be set,
    // which novo_certificado does.
    X509_set_issuer_name(x, X509_get_subject_name(x));
    extensao(x, x, NID_basic_constraints, "critical,CA:TRUE");
    extensao(x, x, NID_key_usage, "critical,keyCertSign,cRLSign");
    // The server certificates' "keyid" extension copies this identifier, so the authority has to
    // carry it.
    extensao(x, x, NID_subject_key_identifier, "hash");
    // The signature covers the names and extensions, so it comes after them; a later change would
    // invalidate it.
    exigir(X509_sign(x, impl_->chave, EVP_sha256()) > 0, "assinar a CA");
    impl_->certificado = x;
    certificado_pem_ = pem_do_certificado(x);
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
AutoridadeDeTeste::~AutoridadeDeTeste() = default;

CertificadoEmitido AutoridadeDeTeste::emitir(const std::vector<std::string>& nomes_dns,
                                             const std::vector<std::string>& ips,
                                             std::chrono::seconds inicio,
                                             std::chrono::seconds fim) const {
    return emitir_com(EVP_EC_gen("P-256"), nomes_dns, ips, inicio, fim);
}

CertificadoEmitido AutoridadeDeTeste::emitir_rsa(const std::vector<std::string>& nomes_dns, int bits) const {
    return emitir_com(EVP_RSA_gen(static_cast<unsigned>(bits)), nomes_dns, {"127.0.0.1"}, std::chrono::hours(-1),
                      std::chrono::hours(24));
}

// Takes ownership of `chave` and frees it once its PEM is made. The null check here covers key
// generation for both public variants.
CertificadoEmitido AutoridadeDeTeste::emitir_com(EVP_PKEY* chave, const std::vector<std::string>& nomes_dns,
                                                 const std::vector<std::string>& ips, std::chrono::seconds inicio,
                                                 std::chrono::seconds fim) const {
    exigir(chave != nullptr, "chave do servidor");
    X509* x = novo_certificado(chave, nomes_dns.empty() ? "servidor" : nomes_dns.front(), inicio, fim);
    X509_set_issuer_name(x, X509_get_subject_name(impl_->certificado));
    std::string nomes;
    for (const auto& n : nomes_dns) nomes += (nomes.empty() ? "" : ",") + ("DNS:" + n);
    for (const auto& ip : ips) nomes += (nomes.empty() ? "" : ",") + ("IP:" + ip);
    extensao(x, impl_->certificado, NID_basic_constraints, "CA:FALSE");
    extensao(x, impl_->certificado, NID_key_usage, "critical,digitalSignature");
    extensao(x, impl_->certificado, NID_ext_key_usage, "serverAuth");
    if (!nomes.empty()) extensao(x, impl_->certificado, NID_subject_alt_name, nomes);
    extensao(x, impl_->certificado, NID_authority_key_identifier, "keyid");
    exigir(X509_sign(x, impl_->chave, EVP_sha256()) > 0, "assinar o servidor");
    CertificadoEmitido emitido{pem_do_certificado(x), pem_da_chave(chave)};
    X509_free(x);
    EVP_PKEY_free(chave);
    return emitido;
}

RespostaDeTeste resposta_http(int codigo, const std::string& corpo, const std::string& tipo) {
    std::string r = "HTTP/1.1 " + std::to_string(codigo) + " X\r\nContent-Type: " + tipo +
                    "\r\nContent-Length: " + std::to_string(corpo.size()) +
                    "\r\nConnection: close\r\n\r\n" + corpo;
    return {r, RespostaDeTeste::Fim::fechar};
}

ServidorDeTeste::Tratador responde(int codigo, std::string corpo, RespostaDeTeste::Fim fim) {
    // Captures by value, since the handler is called long after the arguments of `responde` are
    // gone.
    return [=](const PedidoRecebido&) {
        auto r = resposta_http(codigo, corpo);
        r.fim = fim;
        return r;
    };
}

struct ServidorDeTeste::Tls {
    asio::ssl::context contexto{asio::ssl::context::tls_server};
};

ServidorDeTeste::ServidorDeTeste(Tratador tratador, std::optional<CertificadoEmitido> certificado,
                                 int versao_maxima_tls)
    : tratador_(std::move(tratador)) {
    if (certificado) {
        tls_ = std::make_unique<Tls>();
        // The server takes what a test gives it (a weak key too): the client judges.
        SSL_CTX_set_security_level(tls_->contexto.native_handle(), 0);
        if (versao_maxima_tls != 0) {
            SSL_CTX* ctx = tls_->contexto.native_handle();
            // Zero means the lowest version the OpenSSL library supports, so the range runs from
            // there up to the requested maximum.
            SSL_CTX_set_min_proto_version(ctx, 0);
            SSL_CTX_set_max_proto_version(ctx, versao_maxima_tls);
            SSL_CTX_set_cipher_list(ctx, "DEFAULT:@SECLEVEL=0");
        }
        tls_->contexto.use_certificate_chain(asio::buffer(certificado->certificado_pem));
        tls_->contexto.use_private_key(asio::buffer(certificado->chave_pem), asio::ssl::context::pem);
    }
    // Port 0 lets the system choose a free one; it is read back before the thread starts, so
    // `porta()` needs no lock.
    aceitador_.emplace(contexto_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    porta_ = aceitador_->local_endpoint().port();
    // The accept coroutine is queued before the thread starts, because run() returns at once when
    // the context has no work.
    asio::co_spawn(contexto_, aceitar(), asio::detached);
    fio_ = std::thread([this] { contexto_.run(); });
}

// stop() makes run() return even while a silent connection waits on its one-hour timer. The join
// must finish before the members used by the thread are destroyed.
ServidorDeTeste::~ServidorDeTeste() {
    contexto_.stop();
    fio_.join();
}

std::string ServidorDeTeste::base(const std::string& host) const {
    return std::string(tls_ ? "https://" : "http://") + host + ":" + std::to_string(porta_);
}

std::vector<PedidoRecebido> ServidorDeTeste::pedidos() {
    std::lock_guard g(trava_);
    return pedidos_;
}

// A request that has already copied its handler in `atender` finishes with the old one; later
// requests get the new one.
void ServidorDeTeste::trocar(Tratador tratador) {
    std::lock_guard g(trava_);
    tratador_ = std::move(tratador);
}

asio::awaitable<void> ServidorDeTeste::aceitar() {
    for (;;) {
        boost::system::error_code ec;
        auto socket = co_await aceitador_->async_accept(asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        // Counted before the TLS handshake, so a connection whose handshake fails counts too,
        // though it adds no entry to `pedidos()`.
        ++conexoes_;
        asio::co_spawn(contexto_, atender_conexao(std::move(socket)), asio::detached);
    }
}

asio::awaitable<void> ServidorDeTeste::atender_conexao(asio::ip::tcp::socket socket) {
    try {
        if (!tls_) {
            co_await atender(socket, [&socket] {
                boost::system::error_code ignorado;
                socket.close(ignorado);
            });
            co_return;
        }
        asio::ssl::stream<asio::ip::tcp::socket> fluxo(std::move(socket), tls_->contexto);
        co_await fluxo.async_handshake(asio::ssl::stream_base::server, asio::use_awaitable);
        // The lambda refers to the local stream, which stays alive because this coroutine waits
        // for `atender` to finish. It closes the TCP socket below TLS, so no closing alert is
        // sent.
        co_await atender(fluxo, [&fluxo] {
            boost::system::error_code ignorado;
            fluxo.next_layer().close(ignorado);
        });
    } catch (const std::exception&) {
        // a refused handshake or a client that went away: the test looks at the client
    }
}

template <class Fluxo>
asio::awaitable<void> ServidorDeTeste::atender(Fluxo& fluxo, std::function<void()> fechar_sem_alerta) {
    std::string dados;
    std::size_t fim_da_cabeca = 0;
    {
        boost::system::error_code ec;
        // The count ends just after the blank line, but `dados` may already hold body bytes read
        // along with the head. Those are kept and counted below.
        fim_da_cabeca = co_await asio::async_read_until(fluxo, asio::dynamic_buffer(dados), "\r\n\r\n",
                                                        asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
    }
    PedidoRecebido pedido;
    const std::string cabeca = dados.substr(0, fim_da_cabeca);
    {
        std::size_t linha_fim = cabeca.find("\r\n");
        const std::string primeira = cabeca.substr(0, linha_fim);
        // The target lies between the first and last spaces. In "POST /v1/auth/login HTTP/1.1"
        // they are at 4 and 19, which leaves 14 characters from position 5.
        const auto espaco1 = primeira.find(' '), espaco2 = primeira.rfind(' ');
        pedido.metodo = primeira.substr(0, espaco1);
        pedido.alvo = primeira.substr(espaco1 + 1, espaco2 - espaco1 - 1);
        std::size_t pos = linha_fim + 2;
        while (pos < cabeca.size()) {
            const std::size_t fim = cabeca.find("\r\n", pos);
            const std::string linha = cabeca.substr(pos, fim - pos);
            pos = fim == std::string::npos ? cabeca.size() : fim + 2;
            const auto dois_pontos = linha.find(':');
            // The blank line that ends the head has no colon and is skipped here. A repeated
            // header name keeps its last value.
            if (dois_pontos == std::string::npos) continue;
            std::string nome = linha.substr(0, dois_pontos);
            std::transform(nome.begin(), nome.end(), nome.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            std::string valor = linha.substr(dois_pontos + 1);
            while (!valor.empty() && valor.front() == ' ') valor.erase(0, 1);
            pedido.cabecalhos[nome] = valor;
        }
    }
    std::size_t tamanho = 0;
    if (auto it = pedido.cabecalhos.find("content-length"); it != pedido.cabecalhos.end())
        tamanho = std::stoul(it->second);
    // With a 120-byte head and a length of 17, reading goes on until 137 bytes are held. Without a
    // length there is no further read. If the client stops early, the partial body is still
    // recorded.
    while (dados.size() < fim_da_cabeca + tamanho) {
        boost::system::error_code ec;
        char pedaco[4096];
        const std::size_t n = co_await fluxo.async_read_some(
            asio::buffer(pedaco), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) break;
        dados.append(pedaco, n);
    }
    pedido.bytes = dados;
    pedido.corpo = dados.substr(fim_da_cabeca);

    Tratador tratador;
    {
        // The request is stored before the handler runs, so a test can see it even if no answer
        // follows. The handler is copied and called outside the lock, so it may itself call
        // `pedidos()` or `trocar()` without deadlock.
        std::lock_guard g(trava_);
        pedidos_.push_back(pedido);
        tratador = tratador_;
    }
    const RespostaDeTeste resposta = tratador(pedido);
    if (resposta.fim == RespostaDeTeste::Fim::silencio) {
        asio::steady_timer para_sempre(fluxo.get_executor(), std::chrono::hours(1));
        boost::system::error_code ignorado;
        co_await para_sempre.async_wait(asio::redirect_error(asio::use_awaitable, ignorado));
        co_return;
    }
    boost::system::error_code ec;
    // Zero means one write for the whole answer; the minimum of 1 keeps the step above zero for an
    // empty one. Ten bytes with `pedaco` 4 go out as 4, 4 and 2, with a pause before the second
    // and third.
    const std::size_t pedaco = resposta.pedaco ? resposta.pedaco : std::max<std::size_t>(resposta.bytes.size(), 1);
    for (std::size_t enviado = 0; !ec && enviado < resposta.bytes.size(); enviado += pedaco) {
        if (enviado > 0 && resposta.pausa.count() > 0) {
            asio::steady_timer pausa(fluxo.get_executor(), resposta.pausa);
            co_await pausa.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        }
        co_await asio::async_write(fluxo, asio::buffer(resposta.bytes.data() + enviado,
                                                       std::min(pedaco, resposta.bytes.size() - enviado)),
                                   asio::redirect_error(asio::use_awaitable, ec));
    }
    if (resposta.fim == RespostaDeTeste::Fim::calar_depois) {
        asio::steady_timer para_sempre(fluxo.get_executor(), std::chrono::hours(1));
        boost::system::error_code ignorado;
        co_await para_sempre.async_wait(asio::redirect_error(asio::use_awaitable, ignorado));
        co_return;
    }
    if (resposta.fim == RespostaDeTeste::Fim::fechar_sem_alerta) {
        fechar_sem_alerta();
        co_return;
    }
    // A plain socket has no async_shutdown, so this must be a compile-time choice. For TLS it
    // sends the closing alert before the socket is closed.
    if constexpr (!std::is_same_v<Fluxo, asio::ip::tcp::socket>) {
        co_await fluxo.async_shutdown(asio::redirect_error(asio::use_awaitable, ec));
    }
    fechar_sem_alerta();
}

std::filesystem::path gravar(const std::filesystem::path& pasta, const std::string& nome,
                             const std::string& conteudo) {
    const auto arquivo = pasta / nome;
    // The temporary stream is flushed and closed at the end of this statement, so the file can be
    // read once the path is returned. Binary mode keeps line endings as given.
    std::ofstream(arquivo, std::ios::binary) << conteudo;
    return arquivo;
}

bool aguardar(const std::function<bool()>& condicao, std::chrono::milliseconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    // The condition is tested before the clock, on the calling thread, so one that already holds
    // succeeds even with a zero limit.
    while (!condicao()) {
        if (std::chrono::steady_clock::now() > fim) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace miru::teste
