#pragma once
// The numbers at a glance, outside the page: the window's title, the tray's tooltip and one tray
// line per number. Built from the registry after every announcement.
#include <string>
#include <vector>

#include "abas/aba.h"

namespace miru::casca {

struct LinhaDoResumo {
    std::string conta;
    std::string nome;  // as the seller reads it (abas::nome_para_mostrar)
    abas::EstadoAba estado = abas::EstadoAba::conectando;
    int nao_lidas = 0;
    int cor = 0;
    bool operator==(const LinhaDoResumo&) const = default;
};

struct Resumo {
    int nao_lidas = 0;  // over every open number
    int no_ar = 0;
    std::vector<LinhaDoResumo> linhas;  // in tab order
    bool operator==(const Resumo&) const = default;
};

Resumo resumir(const abas::RegistroAbas& registro);

// Where only text is shown (the tray's menu, a notification's title) a number's colour is a
// coloured disc of its hue: "🔴".
const char* marca_da_cor(int cor);

// "MIRU", or "MIRU (N)" with N unread messages in all.
std::string titulo_da_janela(const Resumo& resumo);
// "MIRU" with no number open; else the unread total and how many numbers are on the air.
std::string dica_da_bandeja(const Resumo& resumo);
// "{marca da cor} {nome} — {estado}", and " · N nao lidas" when there are any.
std::string texto_da_linha(const LinhaDoResumo& linha);

}  // namespace miru::casca
