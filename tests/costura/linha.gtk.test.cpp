// The seam table's row for GTK + WebKitGTK, on an X server of its own when there is no display:
// pages served by the app's own scheme, the title read back from the toplevel, the tray's menu
// from what its indicator publishes. Beside it, what only this backend does (its app views' zoom).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <openssl/ssl.h>

#include "apoio/apoio.h"
#include "apoio_rede/rede_de_teste.h"
#include "plataforma/gtk/plataforma_gtk.h"
#include "tabela.h"

namespace miru::teste::costura {
namespace {

// An Xvfb of this process (the server picks its number), and the data folders of a test run.
class Tela {
public:
    static bool pronta() {
        static Tela tela;
        return tela.ok_;
    }

private:
    Tela() {
        char modelo[] = "/tmp/miru-costura-XXXXXX";
        if (const char* pasta = mkdtemp(modelo)) {
            pasta_ = pasta;
            setenv("XDG_DATA_HOME", (pasta_ / "dados").c_str(), 1);
        }
        unsetenv("DBUS_SESSION_BUS_ADDRESS");  // nobody's session: the indicator falls back to X
        if (const char* d = std::getenv("DISPLAY"); d == nullptr || *d == '\0') iniciar_xvfb();
        ok_ = gtk_init_check(nullptr, nullptr);
    }
    ~Tela() {
        if (xvfb_ > 0) {
            kill(xvfb_, SIGTERM);
            waitpid(xvfb_, nullptr, 0);
        }
        std::error_code ignorado;
        if (!pasta_.empty()) std::filesystem::remove_all(pasta_, ignorado);
    }
    void iniciar_xvfb() {
        int canal[2];
        if (pipe(canal) != 0) return;
        xvfb_ = fork();
        if (xvfb_ == 0) {
            close(canal[0]);
            const std::string fd = std::to_string(canal[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(canal[1]);
        std::string numero;
        char c;
        while (read(canal[0], &c, 1) == 1 && c != '\n') numero += c;
        close(canal[0]);
        if (!numero.empty()) setenv("DISPLAY", (":" + numero).c_str(), 1);
    }
    std::filesystem::path pasta_;
    pid_t xvfb_ = -1;
    bool ok_ = false;
};

GtkWindow* janela_de(const std::string& rotulo) {
    GtkWindow* achada = nullptr;
    GList* lista = gtk_window_list_toplevels();
    for (GList* i = lista; i; i = i->next)
        if (GTK_IS_WINDOW(i->data) && rotulo == gtk_widget_get_name(GTK_WIDGET(i->data)))
            achada = GTK_WINDOW(i->data);
    g_list_free(lista);
    return achada;
}

class LinhaGtk final : public Linha {
public:
    LinhaGtk() {
        // The page a view shows, from the app's own scheme.
        p_.servir_paginas([](const plataforma::PedidoDePagina&, plataforma::Plataforma::Responder responder) {
            responder(plataforma::RespostaDePagina{200, "text/html; charset=utf-8", {},
                                                   "<!doctype html><title>pagina</title><p>ok</p>"});
        });
    }
    plataforma::Plataforma& plataforma() override { return p_; }
    std::string endereco_de_pagina() override { return "miru://app/pagina.html"; }
    void pagina_muda_o_titulo(plataforma::Webview& view, const std::string& titulo) override {
        // A script reaches only a document that is there.
        esperar([&] { return !view.endereco_confirmado().empty(); });
        view.executar_script("document.title = " + nlohmann::json(titulo).dump() + ";");
    }
    bool esperar(const std::function<bool()>& pronto) override {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pronto()) {
            if (std::chrono::steady_clock::now() > limite) return false;
            if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    void rodar_pendentes() override {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    std::string titulo_mostrado(const std::string& rotulo) override {
        GtkWindow* janela = janela_de(rotulo);
        const char* titulo = janela ? gtk_window_get_title(janela) : nullptr;
        return titulo ? titulo : "";
    }
    std::vector<ItemMostrado> menu_mostrado() override {
        std::vector<ItemMostrado> r;
        GtkMenu* menu = p_.menu_publicado();
        if (!menu) return r;
        GList* filhos = gtk_container_get_children(GTK_CONTAINER(menu));
        for (GList* i = filhos; i; i = i->next) {
            GtkWidget* entrada = GTK_WIDGET(i->data);
            if (GTK_IS_SEPARATOR_MENU_ITEM(entrada)) {
                r.push_back({ItemMostrado::Tipo::separador, ""});
                continue;
            }
            const char* texto = gtk_menu_item_get_label(GTK_MENU_ITEM(entrada));
            r.push_back({gtk_widget_get_sensitive(entrada) ? ItemMostrado::Tipo::item : ItemMostrado::Tipo::titulo,
                         texto ? texto : ""});
        }
        g_list_free(filhos);
        return r;
    }
    bool dica_abre_o_menu() const override { return true; }

    plataforma::gtk::PlataformaGtk& gtk() { return p_; }

private:
    plataforma::gtk::PlataformaGtk p_{"br.com.miru.cliente.teste"};
};

INSTANTIATE_TEST_SUITE_P(Gtk, Costura, ::testing::Values(Backend{"gtk", []() -> std::unique_ptr<Linha> {
                                                             if (!Tela::pronta()) return nullptr;
                                                             return std::make_unique<LinhaGtk>();
                                                         }}),
                         nome_do_backend);

// Ctrl+wheel never reaches the app's own page, and its zoom level stays at 1 (a scaled page would
// report the conversation area in other pixels than the window's); an account's page zooms.
TEST(CosturaGtk, ViewsDoAppSemZoom) {
    ASSERT_TRUE(Tela::pronta());
    LinhaGtk linha;
    auto& p = linha.gtk();
    ASSERT_TRUE(p.criar_janela({"casca", "MIRU", 800, 600, 0, 0}).ok());
    plataforma::OpcoesWebview app;
    app.rotulo = "casca";
    app.url = linha.endereco_de_pagina();
    app.segue_a_janela = true;
    plataforma::OpcoesWebview conta = app;
    conta.rotulo = "conta";
    conta.url = "https://web.whatsapp.test/";
    conta.segue_a_janela = false;
    conta.retangulo = {240, 48, 400, 300};
    ASSERT_TRUE(p.criar_webview("casca", app).ok());
    ASSERT_TRUE(p.criar_webview("casca", conta).ok());
    p.janela("casca")->mostrar();
    linha.rodar_pendentes();
    auto* vista_do_app = static_cast<plataforma::gtk::WebviewGtk&>(*p.webview("casca")).vista();
    auto* vista_da_conta = static_cast<plataforma::gtk::WebviewGtk&>(*p.webview("conta")).vista();

    // A probe connected after the backend's handlers sees every wheel event that goes on to WebKit
    // and the page.
    int passaram_no_app = 0, passaram_na_conta = 0;
    const auto sonda = +[](GtkWidget*, GdkEventScroll*, gpointer contador) -> gboolean {
        ++*static_cast<int*>(contador);
        return TRUE;  // nothing more to do with it here
    };
    g_signal_connect(vista_do_app, "scroll-event", G_CALLBACK(sonda), &passaram_no_app);
    g_signal_connect(vista_da_conta, "scroll-event", G_CALLBACK(sonda), &passaram_na_conta);
    const auto rolar = [](WebKitWebView* vista, GdkModifierType teclas) {
        GdkEvent* roda = gdk_event_new(GDK_SCROLL);
        roda->scroll.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(vista))));
        roda->scroll.direction = GDK_SCROLL_UP;
        roda->scroll.state = teclas;
        gboolean tomado = FALSE;
        g_signal_emit_by_name(vista, "scroll-event", roda, &tomado);
        gdk_event_free(roda);
    };
    rolar(vista_do_app, GDK_CONTROL_MASK);
    EXPECT_EQ(passaram_no_app, 0);
    rolar(vista_do_app, GdkModifierType(0));  // a plain wheel scrolls the page as usual
    EXPECT_EQ(passaram_no_app, 1);
    rolar(vista_da_conta, GDK_CONTROL_MASK);
    EXPECT_EQ(passaram_na_conta, 1);

    webkit_web_view_set_zoom_level(vista_do_app, 2.0);
    webkit_web_view_set_zoom_level(vista_da_conta, 1.5);
    linha.rodar_pendentes();
    EXPECT_EQ(webkit_web_view_get_zoom_level(vista_do_app), 1.0);
    EXPECT_EQ(webkit_web_view_get_zoom_level(vista_da_conta), 1.5);
    p.janela("casca")->destruir();
    linha.rodar_pendentes();
}

}  // namespace
}  // namespace miru::teste::costura

namespace miru::teste::costura {
namespace {

// The shell page's requests (libsoup over GnuTLS) keep the floor and the trust of the host's own
// OpenSSL connections: a server with a 1024-bit key and one that speaks only TLS 1.1 are
// refused before the request leaves (both were answered before), and SSL_CERT_FILE is the trust.
TEST(CosturaGtk, RequisicoesDaPaginaComOPisoEAConfiancaDoHost) {
    ASSERT_TRUE(Tela::pronta());
    AutoridadeDeTeste ca;
    PastaTemporaria pasta;
    Ambiente ambiente;
    ambiente.definir("SSL_CERT_FILE", gravar(pasta.caminho(), "raizes.pem", ca.certificado_pem()).string());
    ServidorDeTeste bom(responde(200, R"({"ok":1})"), ca.emitir({"localhost"}));
    ServidorDeTeste chave_fraca(responde(200, "{}"), ca.emitir_rsa({"localhost"}, 1024));
    ServidorDeTeste antigo(responde(200, "{}"), ca.emitir({"localhost"}), TLS1_1_VERSION);
    struct Caso {
        const char* nome;
        ServidorDeTeste& servidor;
        std::string trecho;  // "" : answered
    };
    const Caso casos[] = {
        {"a CA do SSL_CERT_FILE", bom, ""},
        {"chave de 1024 bits", chave_fraca, "TLS recusado: chave do certificado do servidor fraca demais (1024 bits"},
        {"so TLS 1.1", antigo, ""},  // judged below: refused by GnuTLS or by the floor
    };
    LinhaGtk linha;
    for (const auto& caso : casos) {
        std::optional<Resultado<plataforma::RespostaDePagina>> resposta;
        linha.plataforma().encaminhar_ao_backend(caso.servidor.base("localhost") + "/v1/me",
                                                 {"GET", "/v1/me", {}, "", "miru://app"},
                                                 [&](Resultado<plataforma::RespostaDePagina> r) { resposta = std::move(r); });
        ASSERT_TRUE(linha.esperar([&] { return resposta.has_value(); })) << caso.nome;
        if (&caso.servidor == &bom) {
            ASSERT_TRUE(resposta->ok()) << caso.nome << ": " << resposta->erro();
            EXPECT_EQ((*resposta)->status, 200);
            continue;
        }
        ASSERT_FALSE(resposta->ok()) << caso.nome;
        if (!caso.trecho.empty()) {
            EXPECT_NE(resposta->erro().find(caso.trecho), std::string::npos) << resposta->erro();
        }
        EXPECT_TRUE(caso.servidor.pedidos().empty()) << caso.nome << ": the request left";
    }
}

}  // namespace
}  // namespace miru::teste::costura
