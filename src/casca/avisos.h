#pragma once
// The desktop notices of the account pages and of a number that drops, and where their click
// leads (the number's tab).
#include <string>

#include "abas/aba.h"

namespace miru::casca {

// The title of an account page's notification: the number's colour mark, the tab as the seller
// reads it (abas/nome.h), then the page's own title.
std::string titulo_da_notificacao(const abas::RegistroAbas& registro, const std::string& conta,
                                  const std::string& titulo_da_pagina);

}  // namespace miru::casca
