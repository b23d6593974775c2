#pragma once
// How a tab is called where the seller reads it (the tray, the notifications): its own nickname;
// without one, its number once the page reported it ("+55 11 98765-4321"); before that
// "Numero N", N its position from 1. Never the raw account id.
#include <cstddef>
#include <string>

#include "abas/aba.h"

namespace miru::abas {

// "+" and the digits, grouped the Brazilian way for a Brazilian mobile or landline number.
std::string numero_para_mostrar(const std::string& digitos);

std::string nome_para_mostrar(const Aba& aba, std::size_t posicao);

}  // namespace miru::abas
