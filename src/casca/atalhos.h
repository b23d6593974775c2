#pragma once
// The host's keyboard shortcuts, caught before any page sees them (so they work while the
// keyboard is inside an account's WhatsApp): what a key chord asks for, and the list the shell
// page lists in "Atalhos do teclado" (ui/src/atalhos/) are these.
#include <optional>
#include <string>

#include "plataforma/plataforma.h"

namespace miru::casca {

enum class AcaoDoAtalho {
    ir_para,         // the tab at `posicao` (0-based); Ctrl+9 is the last, as in browsers
    ultima,
    proxima,
    anterior,
    nova,            // the "+" of the tab bar
    aumentar_texto,  // only from inside an account view: its number's text size
    diminuir_texto,
    texto_normal,
    mostrar_atalhos,
};

struct Atalho {
    AcaoDoAtalho acao = AcaoDoAtalho::proxima;
    int posicao = 0;
    bool operator==(const Atalho&) const = default;
};

// What the chord asks for, or nullopt for a key the page keeps. Never a chord with Alt: every
// WhatsApp Web shortcut is Ctrl+Alt+…, and AltGr (Ctrl+Alt on many layouts) types characters.
// `numa_conta`: the keyboard is inside an account view (the text size belongs to it).
std::optional<Atalho> atalho_da_tecla(const plataforma::TeclaPressionada& tecla, bool numa_conta);

}  // namespace miru::casca
