/*
 * Prepares OpenSSL to authenticate a server: one step fills a context's store with root
 * certificates, from a PEM file or the system's store, and the other ties a connection to the host
 * its certificate must name. Both have to succeed before the handshake.
 */
#include "rede/confianca_tls.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "comum/endereco_ip.h"
#include "plataforma/raizes_tls.h"
#include "plataforma/variaveis.h"

namespace miru::rede {

// An empty SSL_CERT_FILE counts as unset. With no path at all, the caller turns to the system's
// store.
std::optional<std::filesystem::path> arquivo_de_raizes() {
    if (auto sobrescrito = plataforma::ler_variavel("SSL_CERT_FILE"); sobrescrito && !sobrescrito->empty())
        return std::filesystem::path(*sobrescrito);
    return plataforma::arquivo_de_raizes_do_sistema();
}

namespace {

int adicionar_raizes_pem(X509_STORE* loja, const std::filesystem::path& arquivo) {
    int adicionados = 0;
    const std::string caminho = arquivo.string();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(caminho.c_str(), "r"), &BIO_free);
    if (!bio) return 0;
    // One PEM block per turn, until the file ends or a block can't be read; roots added before
    // that still count.
    for (;;) {
        char* nome = nullptr;
        char* cabecalho = nullptr;
        unsigned char* dados = nullptr;
        long tamanho = 0;
        if (PEM_read_bio(bio.get(), &nome, &cabecalho, &dados, &tamanho) != 1) break;
        if (std::strcmp(nome, "CERTIFICATE") == 0 || std::strcmp(nome, "TRUSTED CERTIFICATE") == 0) {
            // d2i_X509 advances the pointer it is given, so it gets a copy: dados must still point
            // at the start when freed.
            const unsigned char* p = dados;
            if (X509* certificado = d2i_X509(nullptr, &p, tamanho)) {
                if (X509_STORE_add_cert(loja, certificado) == 1) ++adicionados;
                X509_free(certificado);
            }
        }
        OPENSSL_free(nome);
        OPENSSL_free(cabecalho);
        OPENSSL_free(dados);
    }
    return adicionados;
}

}  // namespace

Resultado<int> carregar_raizes_do_sistema(SSL_CTX* contexto) {
    int adicionados = 0;
    if (X509_STORE* loja = SSL_CTX_get_cert_store(contexto)) {
        if (auto arquivo = arquivo_de_raizes()) adicionados = adicionar_raizes_pem(loja, *arquivo);
        else adicionados = plataforma::adicionar_raizes_da_loja_do_sistema(loja);
    }
    // Reading a PEM file to its end leaves an error in the thread's queue, which a later TLS call
    // could take for its own.
    ERR_clear_error();
    if (adicionados == 0) return erro("nenhum certificado raiz do sistema para validar o TLS");
    return adicionados;
}

// rotulo counts the characters of the current label, 1 to 63. "a..b" fails at the second dot with
// rotulo 0, "a-.b" at its dot because anterior is '-'; one final dot passes.
bool nome_dns_valido(const std::string& nome) {
    if (nome.empty() || nome.size() > 253) return false;
    std::size_t rotulo = 0;
    char anterior = '.';
    for (char c : nome) {
        if (c == '.') {
            if (rotulo == 0 || anterior == '-') return false;
            rotulo = 0;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') {
            if (rotulo == 0 && c == '-') return false;
            if (++rotulo > 63) return false;
        } else {
            return false;
        }
        anterior = c;
    }
    return anterior != '-';
}

namespace {
bool endereco_ip(const std::string& texto) {
    return ipv4_literal(texto) || ipv6_literal(texto);
}
}  // namespace

Resultado<void> verificar_servidor(SSL* conexao, const std::string& servidor) {
    const bool ip = endereco_ip(servidor);
    if (!ip && !nome_dns_valido(servidor)) return erro("host invalido para o TLS");
    // Without this a client handshake goes on even when the certificate fails verification.
    SSL_set_verify(conexao, SSL_VERIFY_PEER, nullptr);
    if (ip) {
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(conexao), servidor.c_str()) != 1)
            return erro("host invalido para o TLS");
    } else {
        // "*.example.com" may still match "api.example.com", but "a*.example.com" may not.
        SSL_set_hostflags(conexao, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        // The first call sets the name the certificate must match, the second the name sent to the
        // server (SNI), which doesn't allow address literals.
        if (SSL_set1_host(conexao, servidor.c_str()) != 1 ||
            SSL_set_tlsext_host_name(conexao, servidor.c_str()) != 1)
            return erro("host invalido para o TLS");
    }
    return sucesso();
}

}  // namespace miru::rede
