/*
 * Hands out values fixed at compile time: the version and the update key come from build macros,
 * without which compilation stops, and the updater's JSON is assembled around that same key.
 */
#include "servicos/manifesto.h"

#ifndef MIRU_VERSAO
#error "MIRU_VERSAO comes from the build"
#endif
#ifndef MIRU_CHAVE_PUBLICA_ATUALIZACAO
#error "MIRU_CHAVE_PUBLICA_ATUALIZACAO comes from the build"
#endif

namespace miru::manifesto {

std::string_view versao() { return MIRU_VERSAO; }

std::string_view chave_publica_de_atualizacao() { return MIRU_CHAVE_PUBLICA_ATUALIZACAO; }

// Builds a new JSON object on each call, so a caller may replace the endpoints in its copy without
// changing another's.
nlohmann::json configuracao_do_atualizador() {
    return {
        {"endpoints", {"https://atualizacoes.miru.invalid/latest.json"}},
        {"pubkey", std::string(chave_publica_de_atualizacao())},
        {"windows", {{"installMode", "passive"}}},
        {"_comentario",
         "O atualizador exige a chave. O endereco aponta para um lugar que nao existe: a tarefa de "
         "atualizacao troca a lista antes de cada verificacao, e um erro no codigo aparece como "
         "verificacao falha, nunca como atualizacao vinda de outro servidor."},
    };
}

}  // namespace miru::manifesto
