#include "rede/piso_tls.h"

#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace miru::rede {

Resultado<void> chave_do_certificado_aceitavel(std::span<const unsigned char> der) {
    const unsigned char* p = der.data();
    std::unique_ptr<X509, decltype(&X509_free)> certificado(d2i_X509(nullptr, &p, static_cast<long>(der.size())),
                                                          &X509_free);
    if (!certificado) return erro("certificado do servidor ilegivel");
    EVP_PKEY* chave = X509_get0_pubkey(certificado.get());
    if (!chave) return erro("certificado do servidor sem chave legivel");
    const int bits = EVP_PKEY_get_bits(chave);
    const int tipo = EVP_PKEY_get_base_id(chave);
    const bool curva = tipo == EVP_PKEY_EC || tipo == EVP_PKEY_ED25519 || tipo == EVP_PKEY_ED448;
    const int minimo = curva ? kBitsMinimosEc : kBitsMinimosRsa;
    if (bits < minimo)
        return erro("chave do certificado do servidor fraca demais (" + std::to_string(bits) + " bits; o minimo e " +
                    std::to_string(minimo) + ")");
    return sucesso();
}

}  // namespace miru::rede
