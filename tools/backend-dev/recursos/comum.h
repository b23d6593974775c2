#pragma once
// Small readers shared by the handlers.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "backend-dev/estado.h"
#include "backend-dev/http.h"
#include "backend-dev/rotas.h"

namespace miru::simulador {

class Backend;

// The member when it has the type asked for, else the default.
inline std::string texto_ou(const json& objeto, const char* nome, const std::string& padrao) {
    auto it = objeto.find(nome);
    return it != objeto.end() && it->is_string() ? it->get<std::string>() : padrao;
}

inline bool booleano_ou(const json& objeto, const char* nome, bool padrao) {
    auto it = objeto.find(nome);
    return it != objeto.end() && it->is_boolean() ? it->get<bool>() : padrao;
}

// A query parameter as an unsigned number; nullopt when absent or not a plain decimal.
std::optional<unsigned long long> numero_da_consulta(const Pedido& pedido, const std::string& nome);

// Who asks, as the management endpoints need it (lock held while it is used).
struct Acesso {
    SessaoDeAcesso* sessao = nullptr;
    Usuario* usuario = nullptr;
    std::string cliente_id;
    std::vector<std::string> permissoes;
    bool somente_leitura = false;  // a "view as" token

    bool pode(const std::string& permissao) const;
    // Admins and devs see the whole company; everybody else only their own team (all of it
    // when they have none).
    bool ve_a_empresa_inteira() const;
    bool ve_a_equipe(const std::optional<std::string>& equipe_id) const;
};

// The signed-in person when they hold `permissao` (empty: any signed-in person); otherwise the
// answer: 401 NAO_AUTENTICADO, 403 PROIBIDO, or 403 SOMENTE_LEITURA for a change (`muda`) asked
// with a "view as" token.
std::variant<Acesso, Resposta> acesso_do_pedido(Estado& estado, const Pedido& pedido, const std::string& permissao,
                                               bool muda = false);

// The work of a management endpoint, done with the state's lock held for a caller whose access
// was checked.
using TrabalhoComAcesso = Resposta (*)(Estado&, const Acesso&, Pedido&);

// The route handler of `trabalho`: takes the lock, checks the access as acesso_do_pedido does
// (answering its 401/403 itself), then does the work.
Manipulador com_acesso(Backend& backend, std::string permissao, bool muda, TrabalhoComAcesso trabalho);

// A phone number as typed ("(11) 98888-7777", "+1 415 555 0123") in E.164; nullopt when it has
// too few or too many digits. Ten or eleven digits are a Brazilian national number.
std::optional<std::string> telefone_e164(const std::string& digitado);

// The day `dias` before the day of `agora` (UTC), as YYYY-MM-DD.
std::string dia_antes(Instante agora, int dias);

// Ends every access and refresh session of a person (a new password, a reset second factor,
// a deletion).
void encerrar_sessoes(Estado& estado, const std::string& usuario_id);

}  // namespace miru::simulador
