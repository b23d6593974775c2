#pragma once
// The views of the Win32 backend over the COM stand-in, with the in-memory platform as the rest of
// the backend (its UI queue, the default browser, notifications).
#include <memory>

#include "apoio/apoio.h"
#include "falso_com.h"
#include "plataforma/simulada/simulada.h"

namespace miru::teste::webview2 {

struct Views {
    PastaTemporaria pasta;  // the profiles' folders (the stand-in's browsers lock them)
    plataforma::PlataformaSimulada plataforma;
    std::shared_ptr<FabricaFalsa::Estado> fabrica = [this] {
        auto e = std::make_shared<FabricaFalsa::Estado>();
        *e->fila = [this](std::function<void()> t) { return plataforma.no_fio_da_ui(std::move(t)); };
        return e;
    }();
    double escala = 1.0;
    std::filesystem::path pasta_do_app = pasta / "app";
    ViewsWebView2 views{plataforma, std::make_unique<FabricaFalsa>(fabrica), pasta_do_app,
                        [this](HWND) { return escala; }};
    HWND pai = reinterpret_cast<HWND>(0x1234);

    std::shared_ptr<plataforma::Webview> criar(plataforma::OpcoesWebview o) {
        auto r = views.criar(pai, o);
        return r ? *r : nullptr;
    }
    std::filesystem::path perfil(const std::string& id) const { return pasta / "sessoes" / id; }
    std::shared_ptr<plataforma::Webview> conta(const std::string& id, const std::string& url = "https://web.whatsapp.com/") {
        plataforma::OpcoesWebview o;
        o.rotulo = id;
        o.url = url;
        o.pasta_de_perfil = perfil(id);
        o.retangulo = {240, 48, 1040, 752};
        return criar(o);
    }
    std::shared_ptr<plataforma::Webview> app(const std::string& rotulo) {
        plataforma::OpcoesWebview o;
        o.rotulo = rotulo;
        o.url = "miru://app/index.html";
        o.retangulo = {0, 0, 1280, 800};
        o.segue_a_janela = true;
        return criar(o);
    }
    FabricaFalsa::Pedido& pedido(std::size_t i = 0) { return fabrica->pedidos.at(i); }
    WebviewFalsa& falsa(std::size_t i = 0) { return *pedido(i).webview.Get(); }
    ControladorFalso& controlador(std::size_t i = 0) { return *pedido(i).controlador.Get(); }
    // The runtime answers the request (later, through the UI queue).
    void responder(std::size_t i = 0, HRESULT hr = S_OK) { FabricaFalsa::responder(*fabrica, pedido(i), hr); }
    // The controller arrives, then the UI queue runs (the first navigation waits for it).
    void pronta(std::size_t i = 0) {
        responder(i);
        plataforma.executar_fila();
    }
};

}  // namespace miru::teste::webview2
