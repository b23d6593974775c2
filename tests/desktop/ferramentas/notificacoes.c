/* Test tool: a stand-in desktop notification service (org.freedesktop.Notifications) on the
 * session bus named by DBUS_SESSION_BUS_ADDRESS. Prints "pronta" once it owns the name, then one
 * line per notification shown: "aviso ID<TAB>summary<TAB>body". A line "clicar ID" on its input
 * clicks that notification (the "default" action, then closed as dismissed by the user). */
#include <gio/gio.h>
#include <stdio.h>
#include <string.h>

/* GDBus checks incoming calls against this description before chamada sees them, so a method that
   is not listed, or one with other argument types, is answered with an error by the library. The
   arguments of Notify must therefore stay in step with the format string that unpacks them in
   chamada, and each out type with the reply built there. */
static const char* kInterface =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
    "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
    "</interface></node>";

static GDBusConnection* barramento = NULL;
/* Starts at 1 because 0 in a Notify call means that no earlier notification is being replaced, so
   0 cannot serve as an id. */
static guint proximo = 1;

/* Tabs and line breaks would break the one-line report. */
static void linha_limpa(const char* texto) {
    for (const char* c = texto; *c; ++c) putchar(*c == '\t' || *c == '\n' ? ' ' : *c);
}

/* Each branch answers the invocation exactly once, since the caller waits for that reply. The last
   branch can stand for GetServerInformation without a comparison because kInterface declares four
   methods and the other three are tested first. */
static void chamada(GDBusConnection* conexao, const gchar* remetente, const gchar* caminho,
                    const gchar* interface, const gchar* metodo, GVariant* parametros,
                    GDBusMethodInvocation* invocacao, gpointer dados) {
    (void)conexao, (void)remetente, (void)caminho, (void)interface, (void)dados;
    if (strcmp(metodo, "Notify") == 0) {
        const gchar *app, *icone, *resumo, *corpo;
        guint32 substitui;
        /* The "&s" items point into parametros, so they are not freed and must not outlive this
           call. NULL skips the actions, the hints and the timeout. */
        g_variant_get(parametros, "(&su&s&s&s@as@a{sv}i)", &app, &substitui, &icone, &resumo, &corpo, NULL, NULL, NULL);
        /* A replacement keeps its id and does not advance the counter: two new notifications get 1
           and 2, one that replaces 1 is reported as 1 again, and the next new one gets 3. */
        guint32 id = substitui ? substitui : proximo++;
        printf("aviso %u\t", id);
        linha_limpa(resumo);
        putchar('\t');
        linha_limpa(corpo);
        putchar('\n');
        /* Standard output to a pipe is buffered in full, so without the flush a test waiting for
           this line would hang. */
        fflush(stdout);
        g_dbus_method_invocation_return_value(invocacao, g_variant_new("(u)", id));
    } else if (strcmp(metodo, "CloseNotification") == 0) {
        /* The method has no out arguments, and NULL stands for that empty reply. */
        g_dbus_method_invocation_return_value(invocacao, NULL);
    } else if (strcmp(metodo, "GetCapabilities") == 0) {
        const gchar* capacidades[] = {"actions", "body", "body-markup", NULL};
        g_dbus_method_invocation_return_value(invocacao, g_variant_new("(^as)", capacidades));
    } else {
        g_dbus_method_invocation_return_value(invocacao, g_variant_new("(ssss)", "miru-teste", "miru", "1", "1.2"));
    }
}

/* Runs on the main loop for each wake-up of standard input and takes one line. End of input or a
   read error stops the loop, which lets main return 0, so closing the pipe is how a test ends the
   tool. */
static gboolean ler_ordem(GIOChannel* canal, GIOCondition condicao, gpointer dados) {
    (void)condicao, (void)dados;
    gchar* linha = NULL;
    if (g_io_channel_read_line(canal, &linha, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) {
        g_main_loop_quit(dados);
        return G_SOURCE_REMOVE;
    }
    guint id = 0;
    /* "clicar 7" yields 1 and sets id to 7. A line that does not match is ignored and the watch
       stays on. The id is not compared with those handed out. */
    if (sscanf(linha, "clicar %u", &id) == 1) {
        /* The NULL destination broadcasts the signal. The action goes out before the close, so a
           client that forgets a notification once it is closed still receives the click. */
        g_dbus_connection_emit_signal(barramento, NULL, "/org/freedesktop/Notifications",
                                      "org.freedesktop.Notifications", "ActionInvoked",
                                      g_variant_new("(us)", id, "default"), NULL);
        g_dbus_connection_emit_signal(barramento, NULL, "/org/freedesktop/Notifications",
                                      "org.freedesktop.Notifications", "NotificationClosed",
                                      g_variant_new("(uu)", id, 2), NULL);
        g_dbus_connection_flush_sync(barramento, NULL, NULL);
    }
    g_free(linha);
    return G_SOURCE_CONTINUE;
}

int main(void) {
    GError* falha = NULL;
    barramento = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &falha);
    if (!barramento) return 1;
    GDBusNodeInfo* no = g_dbus_node_info_new_for_xml(kInterface, NULL);
    static const GDBusInterfaceVTable tabela = {chamada, NULL, NULL, {0}};
    /* The object is registered before the name is requested, so a client that sees the name appear
       finds the methods already there. */
    if (!g_dbus_connection_register_object(barramento, "/org/freedesktop/Notifications", no->interfaces[0],
                                           &tabela, NULL, NULL, &falha))
        return 1;
    /* Asking the bus directly and waiting for its answer, instead of using a callback, lets main
       exit with 1 when the name is taken, before "pronta" is printed. */
    GVariant* r = g_dbus_connection_call_sync(barramento, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "RequestName",
                                              g_variant_new("(su)", "org.freedesktop.Notifications", 4),
                                              G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, NULL, &falha);
    guint32 resposta = 0;
    if (!r) return 1;
    g_variant_get(r, "(u)", &resposta);
    if (resposta != 1) return 1; /* not the primary owner */
    GMainLoop* laco = g_main_loop_new(NULL, FALSE);
    GIOChannel* entrada = g_io_channel_unix_new(0);
    g_io_add_watch(entrada, G_IO_IN | G_IO_HUP, ler_ordem, laco);
    printf("pronta\n");
    fflush(stdout);
    g_main_loop_run(laco);
    return 0;
}
