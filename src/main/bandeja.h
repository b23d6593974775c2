#pragma once
// The tray icon "principal": one item per open number (its state and unread count), then its
// two items and the log folder's; the tooltip gives the unread total and how many numbers are on the air (UI thread).
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "casca/resumo.h"
#include "servicos/arquivos_embutidos.h"
#include "plataforma/plataforma.h"

namespace miru::bandeja {

using AoEscolherConta = std::function<void(const std::string& conta)>;

// Fails with "icone padrao ausente" when the build carries no default window icon.
Resultado<void> criar(plataforma::Plataforma& p, std::span<const ArquivoEmbutido> icones,
                      AoEscolherConta ao_escolher_conta = {});

// "abrir" brings the window forward; "sair" destroys both windows and ends with code 0;
// "registros" opens the folder of the log files; a number's item goes to `ao_escolher_conta`
// with its account id.
void ao_escolher(plataforma::Plataforma& p, const std::string& id, const AoEscolherConta& ao_escolher_conta = {});

// The menu for these numbers, and the tray brought up to date with it.
std::vector<plataforma::ItemDeMenu> itens(const casca::Resumo& resumo);
Resultado<void> atualizar(plataforma::Plataforma& p, const casca::Resumo& resumo);

}  // namespace miru::bandeja
