#pragma once
// Backend commands into account pages: a `comando` read by the channel task is validated,
// "abrirSessao" first opens the account's tab, and the command is wrapped in a small script that
// the UI thread runs in the account's page. The page answers with a page message of kind
// "miru:canal-resposta", which the page-message handler turns into a `resposta`.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "canal/json.h"
#include "comum/resultado.h"
#include "plataforma/plataforma.h"

namespace miru::canal {

// What routing needs from the accounts shell and the platform.
struct OperacoesDeRoteamento {
    // `abrir_aba` with no nickname: the account's tab exists (or becomes the active one)
    // afterwards. Called on the channel task; the channel reads nothing more until it returns.
    std::function<Resultado<void>(const std::string& conta)> abrir_aba;
    // `executar_na_conta`: runs the script in the account's page; UI thread only. Logs and drops
    // the script when the account has no webview.
    std::function<void(const std::string& conta, const std::string& script)> executar_na_conta;
    // Queues work for the UI thread; false once it takes no more.
    std::function<bool(std::function<void()>)> no_fio_da_ui;
    // When set, used instead of executar_na_conta, with the command's id and the wrapper as a
    // call (montar_chamada): the accounts shell can then answer for a page that cannot (UI thread
    // only).
    std::function<void(const std::string& conta, const std::string& comando_id,
                       const plataforma::ChamadaNaPagina& chamada)>
        executar_comando{};
};

// The wrapper script: calls window.miruCanal.despachar(metodo, carga) from a promise
// continuation and posts the outcome back as a "miru:canal-resposta" page message.
std::string montar_script(const std::string& comando_id, const std::string& metodo,
                          const json& carga);
// The same wrapper as one constant body with the id, the method and the arguments' JSON text as
// data, so a page compiles it once for all its commands.
plataforma::ChamadaNaPagina montar_chamada(const std::string& comando_id, const std::string& metodo,
                                           const json& carga);

// One text from the backend, on the channel task. Never fails to its caller: text that is not a
// usable `comando` is ignored (logged only when `contaId` is what is missing).
void rotear_comando(std::string_view texto, const OperacoesDeRoteamento& operacoes);

// The operations the channel routes with, replaceable while the channel runs: the channel starts
// before the accounts shell exists, which then connects its own operations. An operation not
// connected yet behaves as the missing piece would: no tab can be opened, no account has a
// webview, the UI thread takes no work.
class Roteamento {
public:
    Roteamento() = default;
    explicit Roteamento(OperacoesDeRoteamento operacoes);

    void ligar(OperacoesDeRoteamento operacoes);  // any thread
    void rotear(std::string_view texto) const;    // the channel task

private:
    mutable std::mutex trava_;
    std::shared_ptr<const OperacoesDeRoteamento> operacoes_ =
        std::make_shared<OperacoesDeRoteamento>();
};

}  // namespace miru::canal
