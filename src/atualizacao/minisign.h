#pragma once
// minisign signatures of the update packages, checked with libsodium (Ed25519, BLAKE2b-512):
// key id match, the file signature (legacy "Ed" over the bytes, or "ED" over their BLAKE2b-512
// hash) and the global signature over the file signature and the trusted comment.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "comum/resultado.h"

namespace miru::atualizacao {

struct ChavePublicaMinisign {
    std::array<std::uint8_t, 8> id{};
    std::array<std::uint8_t, 32> chave{};
};

struct AssinaturaMinisign {
    bool pre_hash = false;  // "ED": the signed message is BLAKE2b-512 of the file
    std::array<std::uint8_t, 8> id_da_chave{};
    std::array<std::uint8_t, 64> assinatura{};
    std::string comentario_confiavel;  // after "trusted comment: "
    std::array<std::uint8_t, 64> assinatura_global{};
};

// The key as the application manifest holds it: Base64 of the two-line public-key file.
Resultado<ChavePublicaMinisign> ler_chave_publica(std::string_view base64_do_arquivo);
// The key line alone (the second line of the file, as `minisign -P` takes it).
Resultado<ChavePublicaMinisign> ler_linha_da_chave(std::string_view base64);

// The signature as the update manifest holds it: Base64 of the signature file's text.
Resultado<AssinaturaMinisign> ler_assinatura(std::string_view base64_do_arquivo);
Resultado<AssinaturaMinisign> ler_texto_da_assinatura(std::string_view texto);

// The key id and the global signature: the trusted comment was written by the key's holder.
// Needs only the signature, so it runs before the package is downloaded.
Resultado<void> verificar_comentario(const ChavePublicaMinisign& chave, const AssinaturaMinisign& assinatura);
// The key id and the file signature over `dados`.
Resultado<void> verificar_arquivo(const ChavePublicaMinisign& chave, const AssinaturaMinisign& assinatura,
                                  std::string_view dados);

}  // namespace miru::atualizacao
