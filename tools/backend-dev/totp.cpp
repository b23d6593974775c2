/*
 * Turns a Base32 secret and a moment into a short decimal code, and checks a typed code by the
 * same calculation. Both time-based functions decode the secret, reduce the moment to a step
 * number and use that as the HOTP counter. No state is kept between calls.
 */
#include "backend-dev/totp.h"

#include <cctype>
#include <cstdio>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

namespace miru::simulador {

namespace {

constexpr std::int64_t kPasso = 30;

std::int64_t passo_de(Instante agora) {
    auto segundos = std::chrono::duration_cast<std::chrono::seconds>(agora.time_since_epoch()).count();
    // Division truncates toward zero, so -5 / 30 would pass as step 0; negative times get -1
    // instead.
    return segundos >= 0 ? segundos / kPasso : -1;
}

}  // namespace

std::optional<std::vector<unsigned char>> ler_base32(std::string_view texto) {
    std::vector<unsigned char> saida;
    std::uint32_t acumulado = 0;
    int bits = 0;
    for (char c : texto) {
        if (c == ' ' || c == '=' || c == '-') continue;
        char m = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        int valor;
        if (m >= 'A' && m <= 'Z') valor = m - 'A';
        else if (m >= '2' && m <= '7') valor = m - '2' + 26;
        else return std::nullopt;
        acumulado = (acumulado << 5) | static_cast<std::uint32_t>(valor);
        bits += 5;
        // At most 7 bits wait between characters, so 32 bits are ample. "MY" (12, 24) makes 10
        // bits: byte 0x66 comes out and 2 bits stay.
        if (bits >= 8) {
            bits -= 8;
            saida.push_back(static_cast<unsigned char>((acumulado >> bits) & 0xff));
        }
    }
    // Leftover bits are dropped, so one lone letter yields an empty vector, not nullopt; callers
    // test for both.
    return saida;
}

std::string codigo_hotp(const std::vector<unsigned char>& segredo, std::uint64_t contador, int digitos) {
    unsigned char mensagem[8];
    // HOTP hashes the counter big-endian, so bytes are filled from the last.
    for (int i = 7; i >= 0; --i) {
        mensagem[i] = static_cast<unsigned char>(contador & 0xff);
        contador >>= 8;
    }
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    HMAC(EVP_sha1(), segredo.data(), static_cast<int>(segredo.size()), mensagem, sizeof mensagem, mac, &tamanho);
    // The offset is 0 to 15, so the four bytes read stay within SHA-1's 20.
    const int deslocamento = mac[tamanho - 1] & 0x0f;
    const std::uint32_t binario = (static_cast<std::uint32_t>(mac[deslocamento] & 0x7f) << 24) |
                                  (static_cast<std::uint32_t>(mac[deslocamento + 1]) << 16) |
                                  (static_cast<std::uint32_t>(mac[deslocamento + 2]) << 8) |
                                  static_cast<std::uint32_t>(mac[deslocamento + 3]);
    // Up to nine digits fit 32 bits. With six, 12000042 becomes "000042".
    std::uint32_t modulo = 1;
    for (int i = 0; i < digitos; ++i) modulo *= 10;
    char texto[16];
    std::snprintf(texto, sizeof texto, "%0*u", digitos, binario % modulo);
    return texto;
}

std::string codigo_totp(const std::string& segredo_base32, Instante agora) {
    auto segredo = ler_base32(segredo_base32);
    if (!segredo || segredo->empty()) return {};
    return codigo_hotp(*segredo, static_cast<std::uint64_t>(passo_de(agora)));
}

bool conferir_totp(const std::string& segredo_base32, std::string_view codigo, Instante agora) {
    auto segredo = ler_base32(segredo_base32);
    // The length must be checked first, because the comparison below reads exactly six bytes.
    if (!segredo || segredo->empty() || codigo.size() != 6) return false;
    const auto passo = passo_de(agora);
    bool confere = false;
    for (std::int64_t p = passo - 1; p <= passo + 1; ++p) {
        if (p < 0) continue;
        auto esperado = codigo_hotp(*segredo, static_cast<std::uint64_t>(p));
        // Compared in constant time, and every step is tried, so timing tells nothing.
        if (sodium_memcmp(esperado.data(), codigo.data(), 6) == 0) confere = true;
    }
    return confere;
}

}  // namespace miru::simulador
