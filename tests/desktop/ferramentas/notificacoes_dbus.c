/* Test tool: a desktop notification server (org.freedesktop.Notifications) on the session bus
 * named by DBUS_SESSION_BUS_ADDRESS. Prints "pronta" once it owns the name, then one line per
 * notification: "<id>\t<summary>\t<body>". A line "clicar <id>" on its input clicks that
 * notification's body (the "default" action). */
#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>

/* Must agree with chamada: GDBus refuses calls whose method or argument types differ from this
   text, and the handler unpacks Notify and builds its replies with the same types. */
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

static GDBusConnection* conexao = NULL;
/* The last id given out. It is incremented before use, so the first notification gets 1 and 0
   keeps its meaning of "replaces nothing". */
static guint32 ultimo = 0;

static void chamada(GDBusConnection* c, const gchar* remetente, const gchar* caminho, const gchar* interface,
                    const gchar* metodo, GVariant* parametros, GDBusMethodInvocation* invocacao, gpointer dados) {
    (void)c; (void)remetente; (void)caminho; (void)interface; (void)dados;
    if (g_strcmp0(metodo, "Notify") == 0) {
        const gchar *app, *icone, *resumo, *corpo;
        guint32 substitui;
        /* The strings are borrowed from parametros and live only as long as it does, so nothing is
           freed here. The three NULLs skip the actions, the hints and the timeout. */
        g_variant_get(parametros, "(&su&s&s&s@as@a{sv}i)", &app, &substitui, &icone, &resumo, &corpo, NULL, NULL, NULL);
        /* With ultimo at 4, a new notification gets 5, while one that replaces 2 keeps 2 and
           leaves ultimo at 4. */
        guint32 id = substitui ? substitui : ++ultimo;
        printf("%u\t%s\t%s\n", id, resumo, corpo);
        fflush(stdout);
        g_dbus_method_invocation_return_value(invocacao, g_variant_new("(u)", id));
    } else if (g_strcmp0(metodo, "GetCapabilities") == 0) {
        /* Clients commonly ask for this list before attaching actions, so "actions" has to be in
           it for the "default" click to be of use. */
        const gchar* capacidades[] = {"actions", "body", NULL};
        g_dbus_method_invocation_return_value(invocacao, g_variant_new("(^as)", capacidades));
    } else if (g_strcmp0(metodo, "GetServerInformation") == 0) {
        g_dbus_method_invocation_return_value(invocacao, g_variant_new("(ssss)", "teste", "miru", "1", "1.2"));
    } else {
        /* Of the methods kInterface declares, only CloseNotification gets here. It returns no
           values, hence the NULL. */
        g_dbus_method_invocation_return_value(invocacao, NULL);
    }
}

/* Reads one line per wake-up and keeps the watch by returning TRUE. End of input or a read error
   ends the whole process with 0 from here, as nothing quits the main loop. */
static gboolean linha_lida(GIOChannel* canal, GIOCondition condicao, gpointer dados) {
    (void)condicao; (void)dados;
    gchar* linha = NULL;
    if (g_io_channel_read_line(canal, &linha, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) exit(0);
    guint id = 0;
    /* Only ActionInvoked is sent, to every listener on the bus. Lines in another form fall through
       and are just freed. */
    if (sscanf(linha, "clicar %u", &id) == 1 && conexao)
        g_dbus_connection_emit_signal(conexao, NULL, "/org/freedesktop/Notifications",
                                      "org.freedesktop.Notifications", "ActionInvoked",
                                      g_variant_new("(us)", id, "default"), NULL);
    g_free(linha);
    return TRUE;
}

/* Called from the main loop once the bus grants the name, so "pronta" cannot appear before the
   loop runs. While another process holds the name, nothing is printed. */
static void nome_obtido(GDBusConnection* c, const gchar* nome, gpointer dados) {
    (void)c; (void)nome; (void)dados;
    printf("pronta\n");
    fflush(stdout);
}

int main(void) {
    GError* falha = NULL;
    conexao = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &falha);
    if (!conexao) return 1;
    GDBusNodeInfo* no = g_dbus_node_info_new_for_xml(kInterface, NULL);
    static const GDBusInterfaceVTable tabela = {chamada, NULL, NULL, {0}};
    /* Comes before the name is claimed, so the methods can already be reached when clients notice
       the new owner. */
    g_dbus_connection_register_object(conexao, "/org/freedesktop/Notifications", no->interfaces[0], &tabela,
                                      NULL, NULL, NULL);
    g_bus_own_name_on_connection(conexao, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                                 nome_obtido, NULL, NULL, NULL);
    g_io_add_watch(g_io_channel_unix_new(0), G_IO_IN | G_IO_HUP, linha_lida, NULL);
    g_main_loop_run(g_main_loop_new(NULL, FALSE));
    return 0;
}
