// The seam table's row for the in-memory backend: its records are what it "shows".
#include "plataforma/simulada/simulada.h"
#include "tabela.h"

namespace miru::teste::costura {
namespace {

class LinhaSimulada final : public Linha {
public:
    plataforma::Plataforma& plataforma() override { return p_; }
    std::string endereco_de_pagina() override { return "https://web.whatsapp.com/"; }
    void pagina_muda_o_titulo(plataforma::Webview& view, const std::string& titulo) override {
        p_.webview_simulada(view.rotulo())->mudar_titulo(titulo);
    }
    bool esperar(const std::function<bool()>& pronto) override {
        p_.executar_fila();
        return pronto();
    }
    void rodar_pendentes() override { p_.executar_fila(); }
    std::string titulo_mostrado(const std::string& rotulo) override {
        auto janela = p_.janela_simulada(rotulo);
        return janela ? janela->titulo() : "";
    }
    std::vector<ItemMostrado> menu_mostrado() override {
        std::vector<ItemMostrado> r;
        if (!p_.bandeja) return r;
        for (const auto& item : p_.bandeja->itens) {
            if (item.id.empty() && item.texto.empty()) r.push_back({ItemMostrado::Tipo::separador, ""});
            else r.push_back({item.id.empty() ? ItemMostrado::Tipo::titulo : ItemMostrado::Tipo::item, item.texto});
        }
        return r;
    }
    bool dica_abre_o_menu() const override { return false; }

private:
    plataforma::PlataformaSimulada p_;
};

INSTANTIATE_TEST_SUITE_P(Simulada, Costura,
                         ::testing::Values(Backend{"simulada", [] { return std::make_unique<LinhaSimulada>(); }}),
                         nome_do_backend);

}  // namespace
}  // namespace miru::teste::costura
