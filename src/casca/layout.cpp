// Which account view is seen: only the active tab's, over the conversation area; a tab comes
// forward by activating it, laying the views out and announcing the list.
#include "casca/casca.h"
#include "casca/vista_da_conta.h"

namespace miru::casca {

void Casca::aplicar_layout() {
    auto estado = this->estado();
    if (!estado) return;
    auto [ativa, ordem, area] = estado->com_registro_e_area([](abas::RegistroAbas& r, AreaConversa& a) {
        std::vector<std::string> ids;
        for (const auto& id : r.ordem)
            if (r.abas.contains(id)) ids.push_back(id);
        return std::make_tuple(r.ativa, std::move(ids), a);
    });
    for (const auto& id : ordem) {
        auto webview = plataforma_.webview(id);
        if (!webview) continue;
        if (ativa != id) {
            webview->esconder();
            continue;
        }
        webview->posicionar(retangulo_da_area(area));
        webview->mostrar();
        // An empty area hides the view: the keyboard stays with the shell page, where the seller
        // is typing (a sign-in, a dialog), never with a page nobody sees.
        if (area.largura >= 1 && area.altura >= 1) webview->focar();
    }
}

Resultado<void> Casca::ativar(const std::string& conta) {
    auto estado = this->estado();
    if (!estado) return erro(kErroSemCasca);
    const bool aberta = estado->com_registro([&](abas::RegistroAbas& r) {
        if (!r.abas.contains(conta)) return false;
        r.ativa = conta;
        return true;
    });
    if (!aberta) return erro("numero nao esta aberto");
    dispor_e_anunciar();
    return sucesso();
}

void Casca::dispor_e_anunciar() {
    aplicar_layout();
    anunciar_abas();
}

}  // namespace miru::casca
