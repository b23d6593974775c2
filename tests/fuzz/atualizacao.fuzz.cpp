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

// Each check as the update task runs it, alone: the trusted comment decides the download, the
// file signature the install, so neither may pass by accident.
void nada_confere(const miru::atualizacao::AssinaturaMinisign& a, std::string_view dados) {
    using namespace miru::atualizacao;
    const auto chave = *ler_linha_da_chave(kChave);
    if (verificar_comentario(chave, a).ok() || verificar_arquivo(chave, a, dados).ok()) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    using namespace miru::atualizacao;
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);

    if (auto lancamento = ler_lancamento(texto)) {
        if (auto pacote = pacote_para(*lancamento, "linux-x86_64")) {
            if (auto url = analisar_url(pacote->url)) (void)resolver_url(*url, pacote->assinatura);
            if (auto a = ler_assinatura(pacote->assinatura)) nada_confere(*a, pacote->url);
        }
    }
    (void)analisar_versao(texto);
    if (auto a = ler_texto_da_assinatura(texto)) nada_confere(*a, texto);
    (void)ler_chave_publica(texto);
    return 0;
}
