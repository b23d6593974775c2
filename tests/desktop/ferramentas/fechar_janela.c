/* Test tool: asks a window to close the way a window manager does (WM_DELETE_WINDOW), so the
 * client sees its close button pressed. Usage: fechar-janela WINDOW_ID */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "uso: fechar-janela JANELA\n");
        return 2;
    }
    Display* tela = XOpenDisplay(NULL);
    if (!tela) return 1;
    Window janela = (Window)strtoul(argv[1], NULL, 0);
    XEvent evento = {0};
    evento.xclient.type = ClientMessage;
    evento.xclient.window = janela;
    evento.xclient.message_type = XInternAtom(tela, "WM_PROTOCOLS", False);
    evento.xclient.format = 32;
    evento.xclient.data.l[0] = (long)XInternAtom(tela, "WM_DELETE_WINDOW", False);
    evento.xclient.data.l[1] = CurrentTime;
    XSendEvent(tela, janela, False, NoEventMask, &evento);
    XSync(tela, False);
    XCloseDisplay(tela);
    return 0;
}
