/*
 * Takes the secret variables out of the process's environment while an object lives; its
 * destructor puts them back.
 */
#include "plataforma/win32/sem_segredos.h"

#include "plataforma/variaveis.h"
#include "servicos/ambiente.h"

namespace miru::plataforma::win32 {

SemSegredosNoAmbiente::SemSegredosNoAmbiente() {
    for (const char* nome : ambiente::kVariaveisSecretas)
        if (auto valor = ler_variavel(nome)) {
            // Variables that were not set are not kept, so the destructor does not create them.
            guardadas_.emplace_back(nome, std::move(*valor));
            definir_variavel(nome, std::nullopt);
        }
}

SemSegredosNoAmbiente::~SemSegredosNoAmbiente() {
    for (const auto& [nome, valor] : guardadas_) definir_variavel(nome, valor);
}

}  // namespace miru::plataforma::win32
