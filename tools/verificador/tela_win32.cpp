/*
 * Finds another process's visible windows through Win32, reads pixels off the screen and injects
 * mouse and keyboard input. The id in a JanelaVista is the HWND, and the later calls turn it back
 * with hwnd. Points for clicks and colours pass through na_tela, whose scaling relies on the DPI
 * awareness that Tela::abrir sets first. Keystrokes go to whichever window is in front, so the
 * typing methods ask for the foreground and pause before sending any.
 */
#include "verificador/tela.h"

#include <chrono>
#include <thread>

#include <windows.h>

#include "plataforma/win32/texto.h"

namespace miru::verificador {

namespace {

void pausa(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Procura {
    DWORD processo;
    std::vector<JanelaVista>* vistas;
};

// Returning TRUE for a skipped window too keeps EnumWindows going; FALSE would end the search at
// the first window of another process.
BOOL CALLBACK anotar(HWND janela, LPARAM dados) {
    auto* procura = reinterpret_cast<Procura*>(dados);
    DWORD dono = 0;
    GetWindowThreadProcessId(janela, &dono);
    if (dono != procura->processo || !IsWindowVisible(janela)) return TRUE;
    // One extra character holds the terminator, and the outer resize trims to the count actually
    // copied: a four-letter title takes a buffer of 5 and ends at size 4.
    std::wstring titulo(static_cast<std::size_t>(GetWindowTextLengthW(janela)) + 1, L'\0');
    titulo.resize(static_cast<std::size_t>(GetWindowTextW(janela, titulo.data(), static_cast<int>(titulo.size()))));
    RECT area{};
    GetClientRect(janela, &area);
    procura->vistas->push_back({reinterpret_cast<std::uintptr_t>(janela), plataforma::win32::estreito(titulo),
                                static_cast<int>(area.right - area.left), static_cast<int>(area.bottom - area.top)});
    return TRUE;
}

HWND hwnd(const JanelaVista& j) { return reinterpret_cast<HWND>(j.id); }

// The window's logical point on the screen, in physical pixels (this process is DPI-aware).
POINT na_tela(const JanelaVista& j, int x, int y) {
    // A dpi of 0 (invalid handle) falls back to a scale of 1. At 144 the scale is 1.5, so (10, 21)
    // becomes (15, 31), the cast dropping the half, before the client origin is added.
    const UINT dpi = GetDpiForWindow(hwnd(j));
    const double escala = dpi ? dpi / 96.0 : 1.0;
    POINT p{static_cast<LONG>(x * escala), static_cast<LONG>(y * escala)};
    ClientToScreen(hwnd(j), &p);
    return p;
}

// A partly inserted batch counts as failure too.
bool enviar(std::vector<INPUT> entradas) {
    return SendInput(static_cast<UINT>(entradas.size()), entradas.data(), sizeof(INPUT)) == entradas.size();
}

// With KEYEVENTF_UNICODE, virtual_ is 0 and unidade carries the UTF-16 unit; otherwise virtual_
// names the key.
INPUT tecla(WORD virtual_, WORD unidade, DWORD marcas) {
    INPUT e{};
    e.type = INPUT_KEYBOARD;
    e.ki.wVk = virtual_;
    e.ki.wScan = unidade;
    e.ki.dwFlags = marcas;
    return e;
}

class TelaWin32 final : public Tela {
public:
    std::vector<JanelaVista> janelas(unsigned long processo) override {
        std::vector<JanelaVista> vistas;
        Procura procura{static_cast<DWORD>(processo), &vistas};
        EnumWindows(anotar, reinterpret_cast<LPARAM>(&procura));
        return vistas;
    }

    std::optional<Cor> cor(const JanelaVista& janela, int x, int y) override {
        const POINT p = na_tela(janela, x, y);
        // The null window means the whole screen, so the colour is what is shown at that point,
        // even if another window covers this one.
        HDC tela = GetDC(nullptr);
        const COLORREF c = GetPixel(tela, p.x, p.y);
        ReleaseDC(nullptr, tela);
        if (c == CLR_INVALID) return std::nullopt;
        return Cor{GetRValue(c), GetGValue(c), GetBValue(c)};
    }

    Resultado<void> clicar(const JanelaVista& janela, int x, int y) override {
        SetForegroundWindow(hwnd(janela));
        const POINT p = na_tela(janela, x, y);
        if (!SetCursorPos(p.x, p.y)) return erro("nao consegui mover o ponteiro");
        pausa(50);
        // These events carry no position: the click lands where SetCursorPos left the pointer.
        INPUT baixo{}, cima{};
        baixo.type = cima.type = INPUT_MOUSE;
        baixo.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        cima.mi.dwFlags = MOUSEEVENTF_LEFTUP;
        if (!enviar({baixo, cima})) return erro("o sistema recusou o clique (outra janela com mais privilegio na frente?)");
        return sucesso();
    }

    Resultado<void> digitar(const JanelaVista& janela, const std::vector<std::string>& campos) override {
        SetForegroundWindow(hwnd(janela));
        pausa(100);
        for (std::size_t i = 0; i < campos.size(); ++i) {
            // Tab goes only between fields: {"a", "b"} sends a, Tab, b, Enter. Typing starts in
            // the control that already has the focus.
            if (i && !enviar({tecla(VK_TAB, 0, 0), tecla(VK_TAB, 0, KEYEVENTF_KEYUP)})) return erro("sem a tecla Tab");
            for (wchar_t c : plataforma::win32::largo(campos[i])) {
                if (!enviar({tecla(0, c, KEYEVENTF_UNICODE), tecla(0, c, KEYEVENTF_UNICODE | KEYEVENTF_KEYUP)}))
                    return erro("o sistema recusou o teclado");
                pausa(20);
            }
        }
        if (!enviar({tecla(VK_RETURN, 0, 0), tecla(VK_RETURN, 0, KEYEVENTF_KEYUP)})) return erro("sem a tecla Enter");
        return sucesso();
    }

    Resultado<void> teclar_com_ctrl(const JanelaVista& janela, const std::string& nome) override {
        // A single character serves as the virtual-key code itself, which holds for digits and
        // capital letters: "T" is 0x54, the T key, but "t" is 0x74, which is F5.
        const WORD vk = nome == "Tab" ? WORD(VK_TAB) : nome == "+" ? WORD(VK_OEM_PLUS) : nome.size() == 1 ? WORD(nome[0]) : 0;
        if (vk == 0) return erro("sem a tecla " + nome);
        SetForegroundWindow(hwnd(janela));
        pausa(100);
        // Ctrl goes down first and up last, so the key is both pressed and released while it is
        // held.
        if (!enviar({tecla(VK_CONTROL, 0, 0), tecla(vk, 0, 0), tecla(vk, 0, KEYEVENTF_KEYUP),
                     tecla(VK_CONTROL, 0, KEYEVENTF_KEYUP)}))
            return erro("o sistema recusou o teclado");
        return sucesso();
    }

    Resultado<void> sair_da_janela(const JanelaVista& janela) override {
        SetForegroundWindow(hwnd(janela));
        pausa(100);
        if (!enviar({tecla(VK_MENU, 0, 0), tecla(VK_TAB, 0, 0), tecla(VK_TAB, 0, KEYEVENTF_KEYUP),
                     tecla(VK_MENU, 0, KEYEVENTF_KEYUP)}))
            return erro("o sistema recusou o Alt+Tab");
        pausa(500);
        // Accepted input does not prove that the focus moved, so the foreground window is compared
        // after the switch has had time to happen.
        if (GetForegroundWindow() == hwnd(janela)) return erro("o Alt+Tab nao levou o teclado a outra janela");
        return sucesso();
    }

    Resultado<void> mover_janela(const JanelaVista& janela, int dx, int dy) override {
        RECT r{};
        if (!GetWindowRect(hwnd(janela), &r)) return erro("a janela sumiu");
        // The flags make the null handle and the two zero sizes ignored. dx and dy are physical
        // pixels here, unlike the logical points of clicar.
        if (!SetWindowPos(hwnd(janela), nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE))
            return erro("o sistema nao moveu a janela");
        pausa(300);
        return sucesso();
    }
};

}  // namespace

Resultado<std::unique_ptr<Tela>> Tela::abrir() {
    // Physical pixels everywhere, so the window's own DPI says how to scale its logical points.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    return std::unique_ptr<Tela>(new TelaWin32());
}

}  // namespace miru::verificador
