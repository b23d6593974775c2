#pragma once
// The tray icon "principal" with its two items (UI thread).
#include <span>

#include "servicos/arquivos_embutidos.h"
#include "plataforma/plataforma.h"

namespace miru::bandeja {

// Fails with "icone padrao ausente" when the build carries no default window icon.
Resultado<void> criar(plataforma::Plataforma& p, std::span<const ArquivoEmbutido> icones);

// "abrir" brings the window forward; "sair" destroys both windows and ends with code 0.
void ao_escolher(plataforma::Plataforma& p, const std::string& id);

}  // namespace miru::bandeja
