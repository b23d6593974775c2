/*
 * Produces random tokens and ids, and the digests that stand in for tokens and passwords, with
 * libsodium doing the cryptography. The public functions go through one shared start-up check
 * first, so callers need no set-up call and a library that fails to start shows up as an
 * exception.
 */
#include "backend-dev/segredos.h"

#include <array>
#include <cstdio>
#include <stdexcept>

#include <sodium.h>

namespace miru::simulador {

namespace {

void iniciar_sodium() {
    // A static local is initialised once even under concurrent calls; sodium_init returns 1 when
    // already started, so only a negative value is a failure.
    static const bool pronto = sodium_init() >= 0;
    if (!pronto) throw std::runtime_error("libsodium nao iniciou");
}

}  // namespace

std::string novo_token() {
    iniciar_sodium();
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    std::string texto(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(texto.data(), texto.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    // 32 bytes encode to 43 characters in a 44-character buffer; the cut drops the terminator.
    texto.resize(texto.find('\0'));
    return texto;
}

std::string chave_de_token(std::string_view token) {
    iniciar_sodium();
    std::array<unsigned char, 32> resumo{};
    crypto_generichash(resumo.data(), resumo.size(), reinterpret_cast<const unsigned char*>(token.data()),
                       token.size(), nullptr, 0);
    std::string hex(resumo.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), resumo.data(), resumo.size());
    // Drops the terminator sodium_bin2hex writes, leaving 64 digits.
    hex.pop_back();
    return hex;
}

std::string resumir_senha(std::string_view senha) {
    iniciar_sodium();
    char resumo[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(resumo, senha.data(), senha.size(), crypto_pwhash_OPSLIMIT_MIN,
                          crypto_pwhash_MEMLIMIT_MIN) != 0)
        throw std::runtime_error("sem memoria para resumir a senha");
    // The text carries its own salt and cost, so conferir_senha needs nothing else.
    return resumo;
}

bool conferir_senha(const std::string& resumo, std::string_view senha) {
    iniciar_sodium();
    return crypto_pwhash_str_verify(resumo.c_str(), senha.data(), senha.size()) == 0;
}

std::string novo_uuid() {
    iniciar_sodium();
    std::array<unsigned char, 16> b{};
    randombytes_buf(b.data(), b.size());
    // Puts version 4 in the high half: 0xab becomes 0x4b.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    char texto[37];
    std::snprintf(texto, sizeof texto,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                  b[15]);
    return texto;
}

}  // namespace miru::simulador
