/*
 * Finds another program's windows by process id over one X connection, reads their pixels and
 * injects pointer and key events through XTEST. The id in a JanelaVista is the X Window, and
 * points are pixels from its origin, with no scaling. Keyboard focus is set directly on a window,
 * and XSync pushes the queued requests to the server before the code pauses or returns.
 * Tela::abrir checks for XTEST before TelaX11 takes over the Display.
 */
#include "verificador/tela.h"

#include <chrono>
#include <thread>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace miru::verificador {

namespace {

void pausa(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class TelaX11 final : public Tela {
public:
    explicit TelaX11(Display* d) : d_(d) {
        // False creates an atom that does not exist yet, so the property lookups have a valid name
        // even if no client has used it.
        pid_ = XInternAtom(d_, "_NET_WM_PID", False);
        nome_ = XInternAtom(d_, "_NET_WM_NAME", False);
        utf8_ = XInternAtom(d_, "UTF8_STRING", False);
    }
    // The window must go before the connection it was made on; outra_ is still 0 if sair_da_janela
    // never ran.
    ~TelaX11() override {
        if (outra_) XDestroyWindow(d_, outra_);
        XCloseDisplay(d_);
    }

    std::vector<JanelaVista> janelas(unsigned long processo) override {
        std::vector<JanelaVista> vistas;
        procurar(DefaultRootWindow(d_), processo, 0, vistas);
        return vistas;
    }

    std::optional<Cor> cor(const JanelaVista& janela, int x, int y) override {
        // The point is relative to the window, not the screen. One outside it makes the request
        // fail, which arrives here as a null image.
        XImage* imagem = XGetImage(d_, static_cast<Window>(janela.id), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!imagem) return std::nullopt;
        const unsigned long pixel = XGetPixel(imagem, 0, 0);
        // Shifts the channel down to bit 0 and stretches it to 0..255 by its own maximum. With a
        // green mask of 0x07E0 the shift is 5 and the maximum 63, so a raw 32 becomes 32 * 255 /
        // 63 = 129. The test for an empty mask also keeps the loop below from running forever.
        auto canal = [&](unsigned long mascara) {
            if (mascara == 0) return 0;
            int desvio = 0;
            while (!((mascara >> desvio) & 1)) ++desvio;
            return static_cast<int>(((pixel & mascara) >> desvio) * 255 / (mascara >> desvio));
        };
        Cor c{canal(imagem->red_mask), canal(imagem->green_mask), canal(imagem->blue_mask)};
        XDestroyImage(imagem);
        return c;
    }

    Resultado<void> clicar(const JanelaVista& janela, int x, int y) override {
        if (!mover(janela, x, y)) return erro("janela fora da tela");
        // Button 1 is pressed and released wherever mover left the pointer; unlike digitar, this
        // sets no keyboard focus.
        XTestFakeButtonEvent(d_, 1, True, CurrentTime);
        XTestFakeButtonEvent(d_, 1, False, CurrentTime);
        XSync(d_, False);
        return sucesso();
    }

    Resultado<void> digitar(const JanelaVista& janela, const std::vector<std::string>& campos) override {
        // No window manager under Xvfb: the keyboard goes where it is set, or under the pointer.
        if (!mover(janela, 10, 10)) return erro("janela fora da tela");
        XSetInputFocus(d_, static_cast<Window>(janela.id), RevertToParent, CurrentTime);
        XSync(d_, False);
        pausa(100);
        for (std::size_t i = 0; i < campos.size(); ++i) {
            if (i && !tecla(XK_Tab)) return erro("sem a tecla Tab");
            // Each byte is used as a keysym, which matches for printable ASCII ('@' is 0x40 in
            // both). A UTF-8 character of several bytes would be looked up byte by byte, so the
            // fields must stay ASCII. The unsigned type keeps high bytes from turning into huge
            // values.
            for (unsigned char c : campos[i])
                if (!tecla(static_cast<KeySym>(c))) return erro(std::string("sem tecla para '") + static_cast<char>(c) + "'");
        }
        if (!tecla(XK_Return)) return erro("sem a tecla Return");
        return sucesso();
    }

    Resultado<void> teclar_com_ctrl(const JanelaVista& janela, const std::string& nome) override {
        // "+" maps to the "=" key because no Shift is sent here; on a US layout both symbols share
        // that key.
        KeySym simbolo = nome == "Tab" ? XK_Tab : nome == "+" ? XK_equal : nome.size() == 1 ? KeySym(nome[0]) : NoSymbol;
        const KeyCode codigo = XKeysymToKeycode(d_, simbolo);
        const KeyCode ctrl = XKeysymToKeycode(d_, XK_Control_L);
        // Both codes are checked before the focus moves or a key goes down, so a missing key
        // cannot leave Ctrl held.
        if (codigo == 0 || ctrl == 0) return erro("sem a tecla " + nome);
        XSetInputFocus(d_, static_cast<Window>(janela.id), RevertToParent, CurrentTime);
        XTestFakeKeyEvent(d_, ctrl, True, CurrentTime);
        XTestFakeKeyEvent(d_, codigo, True, CurrentTime);
        XTestFakeKeyEvent(d_, codigo, False, CurrentTime);
        XTestFakeKeyEvent(d_, ctrl, False, CurrentTime);
        XSync(d_, False);
        pausa(50);
        return sucesso();
    }

    Resultado<void> sair_da_janela(const JanelaVista&) override {
        // Out of the way of the shell's 1280x800, so its pixels stay readable.
        if (!outra_) {
            // Created once and kept for later calls. It has to be mapped before it can take the
            // focus, hence the sync and pause first.
            outra_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 1200, 940, 40, 40, 0, 0, 0);
            XMapWindow(d_, outra_);
            XSync(d_, False);
            pausa(100);
        }
        XSetInputFocus(d_, outra_, RevertToParent, CurrentTime);
        XSync(d_, False);
        pausa(200);
        return sucesso();
    }

    Resultado<void> mover_janela(const JanelaVista& janela, int dx, int dy) override {
        int x = 0, y = 0;
        Window filha = 0;
        // Translating the point (0, 0) gives the window's origin on the root, whatever its parent
        // is. For a borderless child of the root at (100, 50), a move by (20, -10) asks for (120,
        // 40).
        if (!XTranslateCoordinates(d_, static_cast<Window>(janela.id), DefaultRootWindow(d_), 0, 0, &x, &y, &filha))
            return erro("a janela sumiu");
        XMoveWindow(d_, static_cast<Window>(janela.id), x + dx, y + dy);
        XSync(d_, False);
        pausa(300);
        return sucesso();
    }

private:
    // A window manager puts each top-level window inside a frame of its own: one level down.
    void procurar(Window pai, unsigned long processo, int nivel, std::vector<JanelaVista>& vistas) {
        Window raiz = 0, avo = 0, *filhas = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d_, pai, &raiz, &avo, &filhas, &n)) return;
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes atributos;
            // A window may vanish after XQueryTree listed it; the failed call then just skips it.
            // Unmapped windows are skipped together with what they contain.
            if (!XGetWindowAttributes(d_, filhas[i], &atributos) || atributos.map_state != IsViewable) continue;
            if (pid_da(filhas[i]) == processo)
                vistas.push_back({static_cast<std::uintptr_t>(filhas[i]), titulo_da(filhas[i]), atributos.width,
                                  atributos.height});
            else if (nivel == 0)
                procurar(filhas[i], processo, 1, vistas);
        }
        if (filhas) XFree(filhas);
    }

    // Returns 0 when the window has no usable process id, which lets procurar go on to look inside
    // a frame that carries none.
    unsigned long pid_da(Window w) {
        Atom tipo = 0;
        int formato = 0;
        unsigned long n = 0, resto = 0;
        unsigned char* dados = nullptr;
        unsigned long pid = 0;
        // Xlib hands back 32-bit properties as an array of long, even where long has 64 bits, so
        // the value is read as unsigned long and not as a 32-bit type.
        if (XGetWindowProperty(d_, w, pid_, 0, 1, False, XA_CARDINAL, &tipo, &formato, &n, &resto, &dados) == Success &&
            dados && n == 1 && formato == 32)
            pid = *reinterpret_cast<unsigned long*>(dados);
        if (dados) XFree(dados);
        return pid;
    }

    std::string titulo_da(Window w) {
        Atom tipo = 0;
        int formato = 0;
        unsigned long n = 0, resto = 0;
        unsigned char* dados = nullptr;
        std::string titulo;
        // The length is asked for in 32-bit units, so 4096 allows 16384 bytes, while n counts the
        // bytes of the text. Without a UTF-8 title the result is empty.
        if (XGetWindowProperty(d_, w, nome_, 0, 4096, False, utf8_, &tipo, &formato, &n, &resto, &dados) == Success && dados)
            titulo.assign(reinterpret_cast<char*>(dados), n);
        if (dados) XFree(dados);
        return titulo;
    }

    // Turns the window's point into a root one, as the fake motion is given in screen coordinates.
    // The sync and pause let the move take effect before a click or a key follows.
    bool mover(const JanelaVista& janela, int x, int y) {
        int rx = 0, ry = 0;
        Window filha = 0;
        if (!XTranslateCoordinates(d_, static_cast<Window>(janela.id), DefaultRootWindow(d_), x, y, &rx, &ry, &filha))
            return false;
        XTestFakeMotionEvent(d_, DefaultScreen(d_), rx, ry, CurrentTime);
        XSync(d_, False);
        pausa(50);
        return true;
    }

    // Returns false before sending anything if no key has the symbol. Otherwise it compares the
    // key's unshifted symbol with the one wanted: on a US layout "@" sits on the key that gives
    // "2", so Shift is held around it, while "a" matches and goes alone.
    bool tecla(KeySym simbolo) {
        const KeyCode codigo = XKeysymToKeycode(d_, simbolo);
        if (codigo == 0) return false;
        // The symbol on the key's second level needs Shift (the "@" of the e-mail).
        const bool maiuscula = XkbKeycodeToKeysym(d_, codigo, 0, 0) != simbolo;
        const KeyCode shift = XKeysymToKeycode(d_, XK_Shift_L);
        if (maiuscula) XTestFakeKeyEvent(d_, shift, True, CurrentTime);
        XTestFakeKeyEvent(d_, codigo, True, CurrentTime);
        XTestFakeKeyEvent(d_, codigo, False, CurrentTime);
        if (maiuscula) XTestFakeKeyEvent(d_, shift, False, CurrentTime);
        XSync(d_, False);
        pausa(20);
        return true;
    }

    Display* d_;
    Atom pid_, nome_, utf8_;
    Window outra_ = 0;
};

}  // namespace

// The handler applies to the whole process, not just this connection. With it in place, a failed
// request shows up only in the return values that the methods test.
Resultado<std::unique_ptr<Tela>> Tela::abrir() {
    // A window that goes away between two calls is an X error, which by default ends the program.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* d = XOpenDisplay(nullptr);
    if (!d) return erro("sem tela X (DISPLAY)");
    int evento = 0, erro_base = 0, maior = 0, menor = 0;
    // TelaX11 does not own the Display yet, so this path closes it by hand. The four numbers are
    // required by the call and not used.
    if (!XTestQueryExtension(d, &evento, &erro_base, &maior, &menor)) {
        XCloseDisplay(d);
        return erro("a tela X nao tem a extensao XTEST");
    }
    return std::unique_ptr<Tela>(new TelaX11(d));
}

}  // namespace miru::verificador
