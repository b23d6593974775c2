// The seller's keys and settings on WebView2, against the COM stand-in: the host's chords through
// AcceleratorKeyPressed, the view's zoom factor and sound, the spell checker's language.
#include <gtest/gtest.h>

#include "apoio_views.h"

namespace miru::teste::webview2 {
namespace {

using plataforma::TeclaPressionada;

// The host's handler decides, by its return value, whether a key is kept from the page. It records
// each key before deciding, so vistas also counts those it declines.
TEST(Webview2Teclado, AcordesChegamAoHostComAsTeclasDoTecladoAntesDaPagina) {
    Views v;
    std::vector<TeclaPressionada> vistas;
    v.views.ao_teclar([&](const TeclaPressionada& t) {
        vistas.push_back(t);
        return t.ctrl && !t.alt && t.tecla == "1";
    });
    ASSERT_TRUE(v.conta("a"));
    v.pronta();
    EXPECT_TRUE(v.controlador().teclar('1', true)) << "the host's: Handled, the page never sees it";
    EXPECT_FALSE(v.controlador().teclar('1', true, false, true)) << "Ctrl+Alt+1 stays with the page";
    EXPECT_FALSE(v.controlador().teclar(VK_F5, false)) << "a key the host never takes is not even asked about";
    // Three presses, two calls: F5 without Ctrl was filtered out before the handler.
    ASSERT_EQ(vistas.size(), 2u);
    EXPECT_EQ(vistas[0].rotulo, "a");
    EXPECT_TRUE(vistas[1].alt);

    // Several keys share one name: the main and numeric pad plus both give "+", and three codes
    // give "/". Shift is held throughout and must not alter the name, so '9' stays "9".
    const std::pair<UINT, const char*> casos[] = {
        {'9', "9"},         {VK_NUMPAD3, "3"},  {VK_TAB, "Tab"},   {VK_NEXT, "PageDown"}, {VK_PRIOR, "PageUp"},
        {'N', "N"},         {VK_F1, "F1"},      {VK_OEM_PLUS, "+"}, {VK_ADD, "+"},        {VK_OEM_MINUS, "-"},
        {VK_SUBTRACT, "-"}, {'0', "0"},         {VK_OEM_2, "/"},    {VK_DIVIDE, "/"},     {0xC1, "/"},
    };
    for (auto [tecla, nome] : casos) {
        vistas.clear();
        v.controlador().teclar(tecla, true, true);
        ASSERT_EQ(vistas.size(), 1u) << nome;
        EXPECT_EQ(vistas[0].tecla, nome);
        EXPECT_TRUE(vistas[0].ctrl && vistas[0].shift && !vistas[0].alt) << nome;
    }
}

// A value asked for too early is kept and applied when the controller arrives; later calls reach
// it directly, with no queue run between.
TEST(Webview2Ajustes, ZoomESomPedidosAntesDoControladorChegamComEle) {
    Views v;
    auto conta = v.conta("a");
    conta->definir_zoom(1.3);
    conta->silenciar(true);
    v.pronta();
    EXPECT_DOUBLE_EQ(v.controlador().zoom, 1.3);
    EXPECT_TRUE(v.falsa().sem_som);
    conta->definir_zoom(0.5);
    conta->silenciar(false);
    EXPECT_DOUBLE_EQ(v.controlador().zoom, 0.5);
    EXPECT_FALSE(v.falsa().sem_som);

    // The app's own page never zooms.
    auto casca = v.app("casca");
    v.pronta(1);
    casca->definir_zoom(2.0);
    // The controller is already there, so 1.0 means the request for 2.0 was ignored, not
    // postponed.
    EXPECT_DOUBLE_EQ(v.controlador(1).zoom, 1.0);
}

TEST(Webview2Ambiente, IdiomaDaOrtografiaDaContaNasOpcoesDoAmbiente) {
    Views v;
    auto politica = std::make_shared<plataforma::PoliticaDaWebview>();
    // Given with an underscore and expected below with a hyphen: "pt_BR" must become "pt-BR" on
    // the way to the environment.
    politica->idiomas_da_ortografia = {"pt_BR"};
    plataforma::OpcoesWebview o;
    o.rotulo = "a";
    o.url = "https://web.whatsapp.com/";
    o.pasta_de_perfil = v.perfil("a");
    o.politica = politica;
    ASSERT_TRUE(v.criar(o));
    ASSERT_TRUE(v.app("casca"));
    // The language belongs to the environment, so it is already in the creation request and no
    // controller is needed to check it.
    EXPECT_EQ(v.pedido(0).ambiente.idioma, "pt-BR");
    EXPECT_EQ(v.pedido(1).ambiente.idioma, "") << "the app's own fields are not spell-checked by us";
    LPWSTR idioma = nullptr;
    // The request is then turned into the runtime's own options object, which must carry the same
    // language.
    ASSERT_HRESULT_SUCCEEDED(opcoes_do_ambiente(v.pedido(0).ambiente)->get_Language(&idioma));
    EXPECT_EQ(tomar_texto(idioma), "pt-BR");
}

}  // namespace
}  // namespace miru::teste::webview2
