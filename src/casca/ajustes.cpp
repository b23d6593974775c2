// The seller's settings of an open number (colour, text size, quiet): taken back when it opens,
// changed by its commands and keys, applied to its view and announced.
#include <algorithm>

#include "casca/casca.h"
#include "casca/vista_da_conta.h"
#include "comum/log.h"

namespace miru::casca {

AjustesDoNumero Casca::retomar_ajustes(const std::string& conta) {
    // The number comes back as the seller left it; a new one takes the next free colour.
    AjustesDoNumero ajustes = ajustes_.de(conta);
    if (!ajustes.cor) ajustes.cor = cor_livre(conta);
    if (ajustes.silencio_ate && !silenciado(ajustes, agora_())) ajustes.silencio_ate.reset();
    ajustes_.definir(conta, ajustes);
    aplicar_ajustes_na_vista(conta, ajustes);
    vigiar_silencio(conta, ajustes);
    if (ajustes.zoom != kZoomNormal)
        registrar("[miru][casca] texto de " + conta + " em " + std::to_string(ajustes.zoom) + "%");
    return ajustes;
}

int Casca::cor_livre(const std::string& para) const {
    int usos[kCores] = {};
    if (auto estado = this->estado())
        estado->com_registro([&](abas::RegistroAbas& r) {
            for (const auto& [id, aba] : r.abas)
                if (id != para) ++usos[static_cast<unsigned>(aba.cor) % kCores];
        });
    return static_cast<int>(std::min_element(std::begin(usos), std::end(usos)) - std::begin(usos));
}

void Casca::aplicar_ajustes_na_vista(const std::string& conta, const AjustesDoNumero& ajustes) {
    if (rotulo_do_app(conta)) return;
    auto webview = plataforma_.webview(conta);
    if (!webview) return;
    webview->definir_zoom(ajustes.zoom / 100.0);
    webview->silenciar(silenciado(ajustes, agora_()));
}

void Casca::ajustar(const std::string& conta, const std::function<void(AjustesDoNumero&)>& mudar) {
    auto estado = this->estado();
    if (!estado) return;
    const bool aberta = estado->com_registro([&](abas::RegistroAbas& r) { return r.abas.contains(conta); });
    if (!aberta) return;
    AjustesDoNumero ajustes = ajustes_.de(conta);
    mudar(ajustes);
    ajustes_.definir(conta, ajustes);
    estado->com_registro([&](abas::RegistroAbas& r) {
        if (auto it = r.abas.find(conta); it != r.abas.end()) {
            it->second.cor = ajustes.cor.value_or(it->second.cor);
            it->second.zoom = ajustes.zoom;
            it->second.silencio_ate = ajustes.silencio_ate;
        }
    });
    aplicar_ajustes_na_vista(conta, ajustes);
    vigiar_silencio(conta, ajustes);
    anunciar_abas();
}

void Casca::vigiar_silencio(const std::string& conta, const AjustesDoNumero& ajustes) {
    if (!agendar_ || !ajustes.silencio_ate || *ajustes.silencio_ate == kSilencioSemFim) return;
    const auto falta = std::max<std::int64_t>(*ajustes.silencio_ate - agora_(), 0);
    agendar_(std::chrono::milliseconds(falta), [this, conta, ate = *ajustes.silencio_ate] {
        // Only the quiet this timer was set for: the seller may have changed it since.
        if (ajustes_.de(conta).silencio_ate == ate)
            ajustar(conta, [](AjustesDoNumero& a) { a.silencio_ate.reset(); });
    });
}

void Casca::mudar_zoom(const std::string& conta, int passos) {
    int zoom = kZoomNormal;
    ajustar(conta, [&](AjustesDoNumero& a) {
        a.zoom = passos == 0 ? kZoomNormal : zoom_com_passo(a.zoom, passos);
        zoom = a.zoom;
    });
    registrar("[miru][casca] texto de " + conta + " em " + std::to_string(zoom) + "%");
    plataforma_.emitir(kEventoZoom, nlohmann::json{{"contaId", conta}, {"zoom", zoom}});
}

}  // namespace miru::casca
