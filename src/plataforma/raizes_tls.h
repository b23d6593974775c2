#pragma once
// Where the operating system keeps its trusted root certificates (raizes_tls_posix.cpp,
// win32/raizes_tls.cpp). Any thread; read anew for every connection.
#include <filesystem>
#include <optional>

#include <openssl/x509.h>

namespace miru::plataforma {

// The system's bundle file of roots in PEM, where the system keeps them in one (Debian).
std::optional<std::filesystem::path> arquivo_de_raizes_do_sistema();

// Adds the roots of the system's own certificate store to `loja`, where the system has one
// (Windows: the "ROOT" store of the user, which includes the machine's); how many were added.
int adicionar_raizes_da_loja_do_sistema(X509_STORE* loja);

}  // namespace miru::plataforma
