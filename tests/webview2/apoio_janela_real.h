#pragma once
// The Win32 backend with the COM stand-in for WebView2, under real windows (Wine here): the
// runtime's answers come through the backend's own UI queue.
#include <memory>
#include <string>

#include "falso_com.h"
#include "plataforma/win32/plataforma_win32.h"

namespace miru::teste::webview2 {

using plataforma::win32::JanelaWin32;
using plataforma::win32::PlataformaWin32;

struct Backend {
    std::shared_ptr<FabricaFalsa::Estado> fabrica = std::make_shared<FabricaFalsa::Estado>();
    PlataformaWin32 p{false, std::make_unique<FabricaFalsa>(fabrica)};
    Backend() {
        *fabrica->fila = [this](std::function<void()> t) { return p.no_fio_da_ui(std::move(t)); };
    }
    // Runs the window messages (and with them the UI queue) until nothing is left.
    void rodar() {
        MSG msg;
        for (int volta = 0; volta < 20; ++volta) {
            bool houve = false;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                houve = true;
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (!houve) return;
        }
    }
    void responder_todos() {
        for (auto& pedido : fabrica->pedidos) FabricaFalsa::responder(*fabrica, pedido);
        rodar();
    }
    HWND hwnd(const std::string& rotulo) { return std::static_pointer_cast<JanelaWin32>(p.janela(rotulo))->hwnd(); }
    HWND view(std::size_t i) { return fabrica->pedidos.at(i).controlador->janela(); }
    ControladorFalso& controlador(std::size_t i) { return *fabrica->pedidos.at(i).controlador.Get(); }
};

}  // namespace miru::teste::webview2
