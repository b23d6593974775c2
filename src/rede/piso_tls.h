#pragma once
// One TLS floor for every connection the client makes, whatever library makes it: TLS 1.2 or
// newer, and no key in the server's chain weaker than 2048-bit RSA, DSA or DH or 224-bit EC —
// what the host's own OpenSSL connections already refuse at their security level.
#include <span>

#include "comum/resultado.h"

namespace miru::rede {

inline constexpr int kBitsMinimosRsa = 2048;
inline constexpr int kBitsMinimosEc = 224;

// A DER certificate whose public key is below the floor fails with a text naming the key.
Resultado<void> chave_do_certificado_aceitavel(std::span<const unsigned char> der);

}  // namespace miru::rede
