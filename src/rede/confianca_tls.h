#pragma once
// TLS trust shared by every outgoing connection: the operating system's trusted roots, loaded
// anew for each connection, and the server-name checks.
#include <filesystem>
#include <optional>
#include <string>

#include <openssl/ssl.h>

#include "comum/resultado.h"

namespace miru::rede {

// The file named by SSL_CERT_FILE (tests use it), else the system's PEM bundle where it keeps
// one; nullopt where the roots live in the system's certificate store instead (Windows).
std::optional<std::filesystem::path> arquivo_de_raizes();

// Adds every root certificate of the system (arquivo_de_raizes(), else the system's store) to
// the context's store; a certificate that does not parse is skipped. Returns how many were added; none is the error
// "nenhum certificado raiz do sistema para validar o TLS".
Resultado<int> carregar_raizes_do_sistema(SSL_CTX* contexto);

// Sets SNI (names only) and the peer-name check (DNS name or IP address) on a connection;
// verification of the chain is switched on. A server that is neither fails with
// "host invalido para o TLS".
Resultado<void> verificar_servidor(SSL* conexao, const std::string& servidor);

bool nome_dns_valido(const std::string& nome);

}  // namespace miru::rede
