/*
 * Checks the one-time codes against fixed vectors, the base32 reading of a secret, and how many
 * time steps away a code is still accepted.
 */
#include "backend-dev/totp.h"

#include <gtest/gtest.h>

namespace miru::simulador {
namespace {

Instante em(std::int64_t segundos) { return Instante(std::chrono::seconds(segundos)); }

TEST(Totp, CodigosDosVetoresPublicadosComSha1) {
    const std::string ascii = "12345678901234567890";
    const std::vector<unsigned char> segredo(ascii.begin(), ascii.end());
    const std::pair<std::int64_t, const char*> vetores[] = {
        {59, "94287082"}, {1111111109, "07081804"}, {1111111111, "14050471"},
        {1234567890, "89005924"}, {2000000000, "69279037"}, {20000000000, "65353130"}};
    for (auto [segundos, codigo] : vetores) {
        SCOPED_TRACE(segundos);
        // The counter is the number of whole 30-second steps, so 59 / 30 gives 1. Eight digits are
        // asked for because the expected codes have eight.
        EXPECT_EQ(codigo_hotp(segredo, static_cast<std::uint64_t>(segundos / 30), 8), codigo);
    }
}

TEST(Totp, Base32DoSegredo) {
    // Lower case and spaces between groups must not change the decoded bytes.
    auto bytes = ler_base32("jbsw y3dp ehpk 3pxp");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "Hello!\xDE\xAD\xBE\xEF");
    EXPECT_FALSE(ler_base32("JBSW1"));  // 1 is not in the alphabet
}

TEST(Totp, AceitaUmPassoDeCadaLadoENadaAlem) {
    const std::string segredo = "JBSWY3DPEHPK3PXP";
    // This instant is 15 seconds into its step (1748779215 % 30), so each shift of 30 seconds
    // lands in the middle of a neighbouring step, clear of its edges.
    const auto agora = em(1748779215);
    for (int passos : {-1, 0, 1}) {
        SCOPED_TRACE(passos);
        EXPECT_TRUE(conferir_totp(segredo, codigo_totp(segredo, agora + std::chrono::seconds(30 * passos)), agora));
    }
    for (int passos : {-2, 2}) {
        SCOPED_TRACE(passos);
        EXPECT_FALSE(conferir_totp(segredo, codigo_totp(segredo, agora + std::chrono::seconds(30 * passos)), agora));
    }
    EXPECT_FALSE(conferir_totp(segredo, "12345", agora));
    EXPECT_FALSE(conferir_totp("", "123456", agora));
}

}  // namespace
}  // namespace miru::simulador
