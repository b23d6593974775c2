/*
 * Makes a throwaway certificate authority and a server certificate signed by it, and returns them
 * as PEM text with the server's key. Each certificate starts as an unsigned shell, receives its
 * issuer and extensions, and is signed last, because the signature covers everything set before
 * it. OpenSSL objects are held by smart pointers, so an exception on the way frees them.
 */
#include "apoio/certificados.h"

#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace miru::teste {

namespace {

using Chave = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificado = std::unique_ptr<X509, decltype(&X509_free)>;

void exigir(bool ok, const char* o_que) {
    if (!ok) throw std::runtime_error(std::string("openssl: ") + o_que);
}

Chave nova_chave() {
    Chave chave(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    exigir(chave != nullptr, "EVP_EC_gen");
    return chave;
}

// The context gives the extension text its meaning: "hash" is computed from the key of cert, while
// "keyid" is read from emissor. For the self-signed authority both are the same certificate.
void estender(X509* cert, X509* emissor, int nid, const char* valor) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, emissor, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    exigir(ext != nullptr, "X509V3_EXT_conf_nid");
    // X509_add_ext stores a copy, so ext still belongs to this function and is freed below; -1
    // appends it after the existing ones.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// The result has no issuer and no signature yet; the caller adds both.
Certificado novo_certificado(EVP_PKEY* chave, const char* nome, long serie) {
    Certificado cert(X509_new(), &X509_free);
    // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serie);
    // Validity runs from one hour ago to one day ahead, which tolerates a clock slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), chave);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(nome), -1, -1, 0);
    return cert;
}

std::string pem(X509* cert) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_X509(bio.get(), cert);
    char* dados = nullptr;
    long n = BIO_get_mem_data(bio.get(), &dados);
    // The bytes belong to the BIO, so they are copied into the string before it is freed.
    return std::string(dados, static_cast<std::size_t>(n));
}

std::string pem(EVP_PKEY* chave) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    // With no cipher and no password the key is written unencrypted.
    PEM_write_bio_PrivateKey(bio.get(), chave, nullptr, nullptr, 0, nullptr, nullptr);
    char* dados = nullptr;
    long n = BIO_get_mem_data(bio.get(), &dados);
    return std::string(dados, static_cast<std::size_t>(n));
}

}  // namespace

Certificados gerar_certificados(const std::vector<std::string>& nomes,
                                const std::vector<std::string>& ips) {
    Chave chave_ca = nova_chave();
    Certificado ca = novo_certificado(chave_ca.get(), "CA de teste do canal", 1);
    // Issuer equal to subject makes the authority a self-signed root.
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    estender(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    estender(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // The server's "keyid:always" below copies this identifier, so it has to be on the authority
    // first.
    estender(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    exigir(X509_sign(ca.get(), chave_ca.get(), EVP_sha256()) > 0, "X509_sign ca");

    Chave chave = nova_chave();
    Certificado servidor = novo_certificado(chave.get(), "servidor de teste do canal", 2);
    X509_set_issuer_name(servidor.get(), X509_get_subject_name(ca.get()));
    std::string alternativos;
    for (const auto& n : nomes) alternativos += (alternativos.empty() ? "DNS:" : ",DNS:") + n;
    for (const auto& ip : ips) alternativos += (alternativos.empty() ? "IP:" : ",IP:") + ip;
    estender(servidor.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    estender(servidor.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    estender(servidor.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    estender(servidor.get(), ca.get(), NID_subject_alt_name, alternativos.c_str());
    estender(servidor.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    exigir(X509_sign(servidor.get(), chave_ca.get(), EVP_sha256()) > 0, "X509_sign servidor");

    // The authority's private key is not returned and is freed here, so nothing more can be signed
    // under this root.
    return {pem(ca.get()), pem(servidor.get()), pem(chave.get())};
}

}  // namespace miru::teste
