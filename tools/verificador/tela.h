#pragma once
// What the system shows of the client's windows, and the seller's hands: a click at a point of a
// window and typing into it. X11 on Linux, Win32 on Windows. Points are in the window's logical
// pixels (the client lays its shell out in them); the Windows side scales them by the window's DPI.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "comum/resultado.h"

namespace miru::verificador {

struct JanelaVista {
    std::uintptr_t id = 0;
    std::string titulo;
    int largura = 0, altura = 0;  // of its client area
};

struct Cor {
    int r = 0, g = 0, b = 0;
};

class Tela {
public:
    static Resultado<std::unique_ptr<Tela>> abrir();
    virtual ~Tela() = default;

    // The visible top-level windows of that process.
    virtual std::vector<JanelaVista> janelas(unsigned long processo) = 0;
    virtual std::optional<Cor> cor(const JanelaVista& janela, int x, int y) = 0;
    virtual Resultado<void> clicar(const JanelaVista& janela, int x, int y) = 0;
    // Each text into the focused field, Tab between them, Return at the end.
    virtual Resultado<void> digitar(const JanelaVista& janela, const std::vector<std::string>& campos) = 0;
    // Ctrl and one key, wherever the window's keyboard is: "1"…"9", "0", "Tab", "+" (the "=" key).
    virtual Resultado<void> teclar_com_ctrl(const JanelaVista& janela, const std::string& tecla) = 0;
    // Another window takes the keyboard from it (Windows: Alt+Tab; X11: a window of this
    // program's own). The next click or key brings it back as activating it does.
    virtual Resultado<void> sair_da_janela(const JanelaVista& janela) = 0;
    // The whole window moved by (dx, dy) pixels, as the seller drags it.
    virtual Resultado<void> mover_janela(const JanelaVista& janela, int dx, int dy) = 0;
};

}  // namespace miru::verificador
