#pragma once
// A test CA and a server certificate signed by it, made at test time.
#include <string>
#include <vector>

namespace miru::teste {

struct Certificados {
    std::string ca_pem;        // the CA certificate (what SSL_CERT_FILE points at)
    std::string servidor_pem;  // the server's certificate
    std::string chave_pem;     // the server's private key
};

// The server certificate names `nomes` (DNS) and `ips` in its subjectAltName.
Certificados gerar_certificados(const std::vector<std::string>& nomes,
                                const std::vector<std::string>& ips);

}  // namespace miru::teste
