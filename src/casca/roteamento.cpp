// What the channel's routing reaches the shell through: opening a tab from its thread, and
// scripts and commands run in an account's page.
#include "casca/casca.h"

namespace miru::casca {

canal::OperacoesDeRoteamento Casca::operacoes_de_roteamento() {
    canal::OperacoesDeRoteamento operacoes;
    operacoes.abrir_aba = [this](const std::string& conta) { return abrir_aba_de_outro_fio(conta); };
    operacoes.executar_na_conta = [this](const std::string& conta, const std::string& script) {
        webviews_.executar(conta, script);
    };
    operacoes.executar_comando = [this](const std::string& conta, const std::string& id,
                                        const plataforma::ChamadaNaPagina& chamada) {
        webviews_.executar_comando(conta, id, chamada);
    };
    operacoes.no_fio_da_ui = [this](std::function<void()> tarefa) {
        return plataforma_.no_fio_da_ui(std::move(tarefa));
    };
    return operacoes;
}

}  // namespace miru::casca
