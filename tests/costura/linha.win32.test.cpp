// The seam table's row for Win32 (under Wine here): real windows and tray, the WebView2 views over
// the COM stand-in of tests/webview2 (no runtime can be installed here); the title read back with
// GetWindowTextW, the tray's menu from the HMENU it opens.
#include "falso_com.h"
#include "plataforma/win32/plataforma_win32.h"
#include "tabela.h"

#include <chrono>
#include <thread>

namespace miru::teste::costura {
namespace {

using plataforma::win32::JanelaWin32;
using plataforma::win32::PlataformaWin32;
using teste::webview2::FabricaFalsa;

class LinhaWin32 final : public Linha {
public:
    LinhaWin32() {
        *fabrica_->fila = [this](std::function<void()> tarefa) { return p_.no_fio_da_ui(std::move(tarefa)); };
    }
    plataforma::Plataforma& plataforma() override { return p_; }
    std::string endereco_de_pagina() override { return "https://web.whatsapp.com/"; }
    // The table makes one view at a time: the stand-in's last request is its.
    void pagina_muda_o_titulo(plataforma::Webview& view, const std::string& titulo) override {
        if (fabrica_->pedidos.empty() || view.fechada()) return;
        auto& pedido = fabrica_->pedidos.back();
        responder_criacoes();
        rodar_pendentes();
        pedido.webview->mudar_titulo(titulo);
    }
    bool esperar(const std::function<bool()>& pronto) override {
        const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!pronto()) {
            if (std::chrono::steady_clock::now() > limite) return false;
            responder_criacoes();
            rodar_pendentes();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    void rodar_pendentes() override {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    std::string titulo_mostrado(const std::string& rotulo) override {
        auto janela = std::dynamic_pointer_cast<JanelaWin32>(p_.janela(rotulo));
        if (!janela) return "";
        wchar_t texto[256]{};
        GetWindowTextW(janela->hwnd(), texto, 256);
        return plataforma::win32::estreito(texto);
    }
    std::vector<ItemMostrado> menu_mostrado() override {
        std::vector<ItemMostrado> r;
        HMENU menu = p_.menu_da_bandeja();
        if (!menu) return r;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            const UINT estado = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
            if (estado & MF_SEPARATOR) {
                r.push_back({ItemMostrado::Tipo::separador, ""});
                continue;
            }
            wchar_t texto[256]{};
            GetMenuStringW(menu, static_cast<UINT>(i), texto, 256, MF_BYPOSITION);
            r.push_back({estado & MF_GRAYED ? ItemMostrado::Tipo::titulo : ItemMostrado::Tipo::item,
                         plataforma::win32::estreito(texto)});
        }
        DestroyMenu(menu);
        return r;
    }
    bool dica_abre_o_menu() const override { return false; }

private:
    // The runtime makes a view's controller on its own while the loop runs: a row waiting on the
    // page (its address, its documents) finds it there, as on Windows. Each request is answered
    // once, through the UI queue.
    void responder_criacoes() {
        for (auto& pedido : fabrica_->pedidos)
            if (pedido.pronto) FabricaFalsa::responder(*fabrica_, pedido);
    }
    std::shared_ptr<FabricaFalsa::Estado> fabrica_ = std::make_shared<FabricaFalsa::Estado>();
    PlataformaWin32 p_{false, std::make_unique<FabricaFalsa>(fabrica_)};
};

INSTANTIATE_TEST_SUITE_P(Win32, Costura,
                         ::testing::Values(Backend{"win32", [] { return std::make_unique<LinhaWin32>(); }}),
                         nome_do_backend);

}  // namespace
}  // namespace miru::teste::costura
