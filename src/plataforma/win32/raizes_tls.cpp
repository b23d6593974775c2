/*
 * Copies the certificates of the Windows ROOT system store into an OpenSSL store, since this
 * platform names no root file.
 */
#include "plataforma/raizes_tls.h"

#include <windows.h>
#include <wincrypt.h>

namespace miru::plataforma {

std::optional<std::filesystem::path> arquivo_de_raizes_do_sistema() { return std::nullopt; }

int adicionar_raizes_da_loja_do_sistema(X509_STORE* loja) {
    HCERTSTORE raizes = CertOpenSystemStoreW(0, L"ROOT");
    if (raizes == nullptr) return 0;
    int adicionados = 0;
    // Each call frees the context passed in, so a loop that runs to the end leaves none to free.
    for (PCCERT_CONTEXT c = nullptr; (c = CertEnumCertificatesInStore(raizes, c)) != nullptr;) {
        const unsigned char* p = c->pbCertEncoded;
        // d2i_X509 moves the pointer it is given, hence the copy p; a certificate that does not
        // parse is skipped.
        if (X509* certificado = d2i_X509(nullptr, &p, static_cast<long>(c->cbCertEncoded))) {
            if (X509_STORE_add_cert(loja, certificado) == 1) ++adicionados;
            // The store takes its own reference, so ours is released whether or not the add
            // worked.
            X509_free(certificado);
        }
    }
    CertCloseStore(raizes, 0);
    return adicionados;
}

}  // namespace miru::plataforma
