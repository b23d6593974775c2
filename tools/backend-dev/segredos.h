#pragma once
// Secrets of the simulator: random tokens (kept only as digests), password digests (Argon2id)
// and random ids.
#include <string>
#include <string_view>

namespace miru::simulador {

// 32 random bytes in URL-safe Base64 without padding.
std::string novo_token();
// What the stores keep in place of a token: its BLAKE2b digest, in hex.
std::string chave_de_token(std::string_view token);

// Argon2id at its smallest cost: the seed hashes its demo passwords at every start.
std::string resumir_senha(std::string_view senha);
bool conferir_senha(const std::string& resumo, std::string_view senha);

// A version 4 UUID in its lower-case text form.
std::string novo_uuid();

}  // namespace miru::simulador
