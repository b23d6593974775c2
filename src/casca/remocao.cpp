// Closing a number's tab, and with `deslogar` its login: the profile folder is owed from then on
// and deleted once the view's browser lets go of it, and a reopening that waited for it goes on.
#include <algorithm>

#include "casca/casca.h"
#include "casca/pasta_da_conta.h"
#include "casca/vista_da_conta.h"
#include "comum/log.h"

namespace miru::casca {

Resultado<void> Casca::remover(const std::string& conta, bool deslogar) {
    auto estado = this->estado();
    std::optional<std::filesystem::path> pasta_da_aba;
    if (estado)
        estado->com_registro([&](abas::RegistroAbas& r) {
            if (auto it = r.abas.find(conta); it != r.abas.end()) pasta_da_aba = it->second.pasta_de_perfil;
        });
    if (pasta_da_aba) registrar("[miru][casca] aba " + conta + " removida" + (deslogar ? " com deslogar" : ""));
    // An open tab's profile is owed from now on (the list survives a crash, or a browser that never
    // lets go) and deleted once the view's browser has let go of its files. An id without a tab
    // has no view holding anything: the folder its name gives is tried at once, and one that is
    // not there is logged like any failed deletion. The app's own views keep theirs.
    std::function<void()> apagar;
    if (deslogar && pasta_da_aba) {
        perfis_a_apagar_.anotar(*pasta_da_aba);
        apagar = [this, pasta = *pasta_da_aba] { perfil_liberado(pasta); };
    } else if (deslogar && !rotulo_do_app(conta)) {
        auto pasta = pasta_da_conta(pasta_local_, plataforma_.pasta_temporaria(), conta,
                                    [this](const std::filesystem::path& p) {
                                        return pasta_em_uso(p) || perfis_a_apagar_.anotado(p);
                                    });
        // Already owed: it goes when its browser lets go, as for the tab it was.
        if (!perfis_a_apagar_.anotado(pasta))
            apagar = [this, pasta = std::move(pasta)] { perfis_a_apagar_.apagar(pasta); };
    }
    std::erase_if(esperando_o_perfil_, [&](const AberturaEsperando& a) { return a.conta == conta; });
    if (!rotulo_do_app(conta)) {
        if (auto webview = plataforma_.webview(conta)) {
            if (apagar) webview->ao_liberar_perfil(std::exchange(apagar, nullptr));
            webview->fechar();
        }
        plataforma_.no_fio_da_ui([this, conta] { webviews_.esquecer(conta); });
    }
    if (estado) estado->com_registro([&](abas::RegistroAbas& r) { r.remover(conta); });
    // Signed out of this machine: nothing of the number is kept (a tab only closed keeps them).
    if (deslogar) ajustes_.esquecer(conta);
    if (apagar) apagar();  // no view held it
    dispor_e_anunciar();
    return sucesso();
}

bool Casca::pasta_em_uso(const std::filesystem::path& pasta) const {
    auto estado = this->estado();
    if (!estado) return false;
    return estado->com_registro([&](abas::RegistroAbas& r) {
        return std::any_of(r.abas.begin(), r.abas.end(),
                           [&](const auto& par) { return mesma_pasta(par.second.pasta_de_perfil, pasta); });
    });
}

void Casca::perfil_liberado(const std::filesystem::path& pasta) {
    // Late: the number may have been opened again on a fresh login meanwhile, which stays.
    if (perfis_a_apagar_.anotado(pasta) && !pasta_em_uso(pasta)) perfis_a_apagar_.apagar(pasta);
    std::vector<AberturaEsperando> prontas;
    std::erase_if(esperando_o_perfil_, [&](AberturaEsperando& a) {
        if (!mesma_pasta(a.pasta, pasta)) return false;
        prontas.push_back(std::move(a));
        return true;
    });
    // From the UI queue: this may run inside the runtime's own event.
    for (auto& a : prontas)
        plataforma_.no_fio_da_ui([this, a = std::move(a)] {
            if (auto aberta = abrir_aba(a.conta, a.apelido); !aberta)
                registrar("[miru][casca] aba " + a.conta + " nao aberta: " + aberta.erro());
        });
}

}  // namespace miru::casca
