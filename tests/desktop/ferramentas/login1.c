/* Test tool: a stand-in for logind's sleep signal on the bus named by DBUS_SYSTEM_BUS_ADDRESS
 * (a private one). Owns org.freedesktop.login1, prints "pronta", then each line "acordar" on its
 * input emits PrepareForSleep(false) from /org/freedesktop/login1: the machine woke up. */
#include <gio/gio.h>
#include <stdio.h>
#include <string.h>

static GDBusConnection* barramento = NULL;

static gboolean ler(GIOChannel* canal, GIOCondition condicao, gpointer dados) {
    (void)condicao, (void)dados;
    gchar* linha = NULL;
    if (g_io_channel_read_line(canal, &linha, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) {
        g_main_loop_quit((GMainLoop*)dados);
        return G_SOURCE_REMOVE;
    }
    if (strncmp(linha, "acordar", 7) == 0) {
        g_dbus_connection_emit_signal(barramento, NULL, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                      "PrepareForSleep", g_variant_new("(b)", FALSE), NULL);
        g_dbus_connection_flush_sync(barramento, NULL, NULL);
        printf("acordou\n");
        fflush(stdout);
    }
    g_free(linha);
    return G_SOURCE_CONTINUE;
}

static void nome_obtido(GDBusConnection* conexao, const gchar* nome, gpointer dados) {
    (void)conexao, (void)nome, (void)dados;
    printf("pronta\n");
    fflush(stdout);
}

int main(void) {
    GError* falha = NULL;
    barramento = g_bus_get_sync(G_BUS_TYPE_SYSTEM, NULL, &falha);
    if (!barramento) {
        fprintf(stderr, "sem barramento: %s\n", falha->message);
        return 1;
    }
    GMainLoop* laco = g_main_loop_new(NULL, FALSE);
    g_bus_own_name_on_connection(barramento, "org.freedesktop.login1", G_BUS_NAME_OWNER_FLAGS_NONE, nome_obtido,
                                 NULL, NULL, NULL);
    GIOChannel* entrada = g_io_channel_unix_new(0);
    g_io_add_watch(entrada, G_IO_IN | G_IO_HUP, ler, laco);
    g_main_loop_run(laco);
    return 0;
}
