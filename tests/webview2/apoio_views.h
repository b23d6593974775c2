#pragma once
// The views of the Win32 backend over the COM stand-in, with the in-memory platform as the rest of
// the backend (its UI queue, the default browser, notifications).
#include <memory>

#include "falso_com.h"
#include "plataforma/simulada/simulada.h"

namespace miru::teste::webview2 {

struct Views {
    plataforma::PlataformaSimulada plataforma;
    std::shared_ptr<FabricaFalsa::Estado> fabrica = std::make_shared<FabricaFalsa::Estado>();
    double escala = 1.0;
    ViewsWebView2 views{plataforma, std::make_unique<FabricaFalsa>(fabrica), "C:\\dados\\miru",
                        [this](HWND) { return escala; }};
    HWND pai = reinterpret_cast<HWND>(0x1234);

    std::shared_ptr<plataforma::Webview> criar(plataforma::OpcoesWebview o) {
        auto r = views.criar(pai, o);
        return r ? *r : nullptr;
    }
    std::shared_ptr<plataforma::Webview> conta(const std::string& id, const std::string& url = "https://web.whatsapp.com/") {
        plataforma::OpcoesWebview o;
        o.rotulo = id;
        o.url = url;
        o.pasta_de_perfil = std::filesystem::path("C:\\dados\\miru\\sessoes") / id;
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
    // The controller arrives, then the UI queue runs (the first navigation waits for it).
    void pronta(std::size_t i = 0) {
        FabricaFalsa::responder(pedido(i));
        plataforma.executar_fila();
    }
};

}  // namespace miru::teste::webview2
