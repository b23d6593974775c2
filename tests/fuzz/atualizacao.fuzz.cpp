// The update manifest and the signature it carries come from outside: reading them (the JSON,
// the version, the package entry, the minisign texts, the addresses) must never crash, and a
// signature never verifies by accident.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "atualizacao/lancamento.h"
#include "atualizacao/minisign.h"
#include "atualizacao/semver.h"
#include "atualizacao/url.h"

namespace {
// This repository's development key: nothing here is signed with it.
constexpr std::string_view kChave = "RWT5xPmJUM4EG2u64EROPWlJryN8AlrmXufE+kVeITYLUdrUqEyrV3gt";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    using namespace miru::atualizacao;
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);

    if (auto lancamento = ler_lancamento(texto)) {
        if (auto pacote = pacote_para(*lancamento, "linux-x86_64")) {
            if (auto url = analisar_url(pacote->url)) (void)resolver_url(*url, pacote->assinatura);
            if (auto a = ler_assinatura(pacote->assinatura)) {
                if (verificar(*ler_linha_da_chave(kChave), *a, pacote->url).ok()) std::abort();
            }
        }
    }
    (void)analisar_versao(texto);
    if (auto a = ler_texto_da_assinatura(texto)) {
        if (verificar(*ler_linha_da_chave(kChave), *a, texto).ok()) std::abort();
    }
    (void)ler_chave_publica(texto);
    return 0;
}
