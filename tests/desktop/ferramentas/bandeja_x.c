/* Test tool: a minimal XEmbed system tray (the freedesktop tray protocol) for a bare X server, so
 * tests can click the client's tray icon. Prints "pronta" once it owns the tray, then the id of each docked icon window, one per line. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>

/* Icons come and go (a client may dock twice, or die): a vanished window is not our failure. */
static int ignorar(Display* tela, XErrorEvent* erro) {
    (void)tela;
    (void)erro;
    return 0;
}

int main(void) {
    XSetErrorHandler(ignorar);
    Display* tela = XOpenDisplay(NULL);
    if (!tela) return 1;
    int numero = DefaultScreen(tela);
    Window raiz = RootWindow(tela, numero);
    Window bandeja = XCreateSimpleWindow(tela, raiz, 0, DisplayHeight(tela, numero) - 32, 256, 32, 0,
                                         0, WhitePixel(tela, numero));
    XSelectInput(tela, bandeja, SubstructureNotifyMask | StructureNotifyMask);
    XMapRaised(tela, bandeja);

    char nome[64];
    snprintf(nome, sizeof nome, "_NET_SYSTEM_TRAY_S%d", numero);
    Atom selecao = XInternAtom(tela, nome, False);
    Atom opcode = XInternAtom(tela, "_NET_SYSTEM_TRAY_OPCODE", False);
    Atom orientacao = XInternAtom(tela, "_NET_SYSTEM_TRAY_ORIENTATION", False);
    Atom xembed = XInternAtom(tela, "_XEMBED", False);
    long horizontal = 0;
    XChangeProperty(tela, bandeja, orientacao, XA_CARDINAL, 32, PropModeReplace,
                    (unsigned char*)&horizontal, 1);
    XSetSelectionOwner(tela, selecao, bandeja, CurrentTime);
    if (XGetSelectionOwner(tela, selecao) != bandeja) return 1;

    XEvent aviso = {0};
    aviso.xclient.type = ClientMessage;
    aviso.xclient.window = raiz;
    aviso.xclient.message_type = XInternAtom(tela, "MANAGER", False);
    aviso.xclient.format = 32;
    aviso.xclient.data.l[0] = CurrentTime;
    aviso.xclient.data.l[1] = (long)selecao;
    aviso.xclient.data.l[2] = (long)bandeja;
    XSendEvent(tela, raiz, False, StructureNotifyMask, &aviso);
    XFlush(tela);
    printf("pronta\n");
    fflush(stdout);

    int x = 0;
    for (;;) {
        XEvent evento;
        XNextEvent(tela, &evento);
        if (evento.type != ClientMessage || evento.xclient.message_type != opcode) continue;
        if (evento.xclient.data.l[1] != 0) continue; /* only SYSTEM_TRAY_REQUEST_DOCK */
        Window icone = (Window)evento.xclient.data.l[2];
        /* Left at the size the icon chose (16x16 here): resized by us while GTK's own configure
         * request for it is pending, GTK's tray icon loses count of its frozen updates
         * (Gdk-CRITICAL gdk_window_thaw_toplevel_updates) when it docks again. */
        XReparentWindow(tela, icone, bandeja, x, 4);
        XEvent embutido = {0};
        embutido.xclient.type = ClientMessage;
        embutido.xclient.window = icone;
        embutido.xclient.message_type = xembed;
        embutido.xclient.format = 32;
        embutido.xclient.data.l[0] = CurrentTime;
        embutido.xclient.data.l[1] = 0; /* XEMBED_EMBEDDED_NOTIFY */
        embutido.xclient.data.l[3] = (long)bandeja;
        embutido.xclient.data.l[4] = 0;
        XSendEvent(tela, icone, False, NoEventMask, &embutido);
        XMapRaised(tela, icone);
        XFlush(tela);
        printf("0x%lx\n", (unsigned long)icone);
        fflush(stdout);
        x += 28;
    }
}
