// The host's keyboard shortcuts acted on (atalhos.h says which chord asks for what): moving
// between numbers, a new one, a number's text size, the list of shortcuts.
#include <algorithm>
#include <tuple>

#include "auth/armazem.h"
#include "casca/casca.h"
#include "casca/vista_da_conta.h"
#include "comum/log.h"

namespace miru::casca {

void Casca::ir_pelo_teclado(const std::string& conta) {
    if (!ativar(conta)) return;
    // The page shows the conversation area (it may be on another screen) and the keyboard goes
    // on into the number's composer, where the seller goes on typing.
    plataforma_.emitir(kEventoAbrirConversa, nlohmann::json{{"contaId", conta}, {"origem", "teclado"}});
    webviews_.executar(conta, "window.miruApi && window.miruApi.focarEscrita && window.miruApi.focarEscrita();");
}

bool Casca::ao_teclar(const plataforma::TeclaPressionada& tecla) {
    auto estado = this->estado();
    if (!estado) return false;
    auto [ordem, ativa, numa_conta] = estado->com_registro([&](abas::RegistroAbas& r) {
        std::vector<std::string> ids;
        for (const auto& id : r.ordem)
            if (r.abas.contains(id)) ids.push_back(id);
        return std::make_tuple(std::move(ids), r.ativa, r.abas.contains(tecla.rotulo));
    });
    const auto atalho = atalho_da_tecla(tecla, numa_conta && !rotulo_do_app(tecla.rotulo));
    if (!atalho) return false;
    const auto n = static_cast<std::ptrdiff_t>(ordem.size());
    const auto aqui = ativa ? std::find(ordem.begin(), ordem.end(), *ativa) - ordem.begin() : n;
    switch (atalho->acao) {
        case AcaoDoAtalho::ir_para:
            if (atalho->posicao < n) ir_pelo_teclado(ordem[static_cast<std::size_t>(atalho->posicao)]);
            break;
        case AcaoDoAtalho::ultima:
            if (n > 0) ir_pelo_teclado(ordem.back());
            break;
        case AcaoDoAtalho::proxima:
            if (n > 0) ir_pelo_teclado(ordem[static_cast<std::size_t>(aqui >= n ? 0 : (aqui + 1) % n)]);
            break;
        case AcaoDoAtalho::anterior:
            if (n > 0) ir_pelo_teclado(ordem[static_cast<std::size_t>(aqui >= n ? n - 1 : (aqui + n - 1) % n)]);
            break;
        case AcaoDoAtalho::nova: {
            const auto conta = auth::novo_uuid_v4();
            if (auto aberta = abrir_aba(conta, std::nullopt); !aberta)
                registrar("[miru][casca] numero novo pelo teclado nao aberto: " + aberta.erro());
            else
                plataforma_.emitir(kEventoAbrirConversa, nlohmann::json{{"contaId", conta}, {"origem", "teclado"}});
            break;
        }
        case AcaoDoAtalho::aumentar_texto: mudar_zoom(tecla.rotulo, +1); break;
        case AcaoDoAtalho::diminuir_texto: mudar_zoom(tecla.rotulo, -1); break;
        case AcaoDoAtalho::texto_normal: mudar_zoom(tecla.rotulo, 0); break;
        case AcaoDoAtalho::mostrar_atalhos: plataforma_.emitir(kEventoAtalhos, nlohmann::json::object()); break;
    }
    return true;
}

}  // namespace miru::casca
