// Checking a 64 MiB package's minisign signature (prehashed "ED": BLAKE2b-512 of the bytes, then
// two Ed25519 checks) beside the floor of hashing the same bytes with BLAKE2b-512 alone.
#include <benchmark/benchmark.h>

#include <sodium.h>

#include <string>

#include "atualizacao/minisign.h"

namespace {

// Bundles the three arguments of verificar, so key, signature and bytes come from one run and
// match each other.
struct Assinado {
    miru::atualizacao::ChavePublicaMinisign chave;
    miru::atualizacao::AssinaturaMinisign assinatura;
    std::string pacote;
};

// A key and a signature made in memory, in minisign's layout.
Assinado assinar() {
    // A negative result alone is failure: libsodium returns 1 when it was already initialised.
    if (sodium_init() < 0) std::abort();
    Assinado a;
    // 64u << 20 is 67,108,864 bytes, filled with random data on the next line.
    a.pacote.assign(64u << 20, '\0');
    randombytes_buf(a.pacote.data(), a.pacote.size());
    unsigned char secreta[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(a.chave.chave.data(), secreta);
    randombytes_buf(a.chave.id.data(), a.chave.id.size());
    a.assinatura.pre_hash = true;
    // The signature names its key by this id, so it must be copied after the random id is drawn.
    a.assinatura.id_da_chave = a.chave.id;
    unsigned char resumo[crypto_generichash_BYTES_MAX];
    crypto_generichash(resumo, sizeof resumo, reinterpret_cast<const unsigned char*>(a.pacote.data()),
                       a.pacote.size(), nullptr, 0);
    crypto_sign_detached(a.assinatura.assinatura.data(), nullptr, resumo, sizeof resumo, secreta);
    a.assinatura.comentario_confiavel = "timestamp:1\tfile:pacote";
    // The global signature covers the 64 signature bytes followed by the trusted comment, so both
    // must be final before this point.
    std::string global(a.assinatura.assinatura.begin(), a.assinatura.assinatura.end());
    global += a.assinatura.comentario_confiavel;
    crypto_sign_detached(a.assinatura.assinatura_global.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(global.data()), global.size(), secreta);
    return a;
}

// Built during static initialisation, so key generation, random fill and signing stay outside the
// timed loops.
const Assinado kAssinado = assinar();

void BM_VerificarPacote(benchmark::State& estado) {
    for (auto _ : estado) {
        // As the update task checks: the trusted comment, then the package's bytes.
        auto r = miru::atualizacao::verificar_comentario(kAssinado.chave, kAssinado.assinatura);
        if (r) r = miru::atualizacao::verificar_arquivo(kAssinado.chave, kAssinado.assinatura, kAssinado.pacote);
        if (!r) estado.SkipWithError(r.erro().c_str());
    }
    estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * static_cast<int64_t>(kAssinado.pacote.size()));
}
BENCHMARK(BM_VerificarPacote)->Unit(benchmark::kMillisecond);

void BM_PisoSoOBlake2b(benchmark::State& estado) {
    unsigned char resumo[crypto_generichash_BYTES_MAX];
    for (auto _ : estado) {
        crypto_generichash(resumo, sizeof resumo, reinterpret_cast<const unsigned char*>(kAssinado.pacote.data()),
                           kAssinado.pacote.size(), nullptr, 0);
        // Makes the digest count as used, or the optimiser could drop work whose result nobody
        // reads.
        benchmark::DoNotOptimize(resumo);
    }
    estado.SetBytesProcessed(static_cast<int64_t>(estado.iterations()) * static_cast<int64_t>(kAssinado.pacote.size()));
}
BENCHMARK(BM_PisoSoOBlake2b)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
