/*
 * Names one fixed bundle file, whether or not it exists, and adds no roots itself.
 */
#include "plataforma/raizes_tls.h"

namespace miru::plataforma {

std::optional<std::filesystem::path> arquivo_de_raizes_do_sistema() {
    return std::filesystem::path("/etc/ssl/certs/ca-certificates.crt");
}

int adicionar_raizes_da_loja_do_sistema(X509_STORE*) { return 0; }

}  // namespace miru::plataforma
