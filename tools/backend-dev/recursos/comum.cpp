/*
 * Checks who is asking before a management endpoint does its work, and holds the small conversions
 * the handlers share. The handler built by com_acesso locks the state, lets acesso_do_pedido turn
 * the request into an Acesso or a refusal, and runs the endpoint's function only when it got an
 * Acesso. An Acesso points at the session and the person inside the state, so it must not outlive
 * the lock. encerrar_sessoes takes no lock of its own.
 */
#include "backend-dev/recursos/comum.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "backend-dev/backend.h"
#include "backend-dev/erros.h"

namespace miru::simulador {

std::optional<unsigned long long> numero_da_consulta(const Pedido& pedido, const std::string& nome) {
    auto it = pedido.consulta.find(nome);
    if (it == pedido.consulta.end() || it->second.empty()) return std::nullopt;
    unsigned long long valor = 0;
    const auto* fim = it->second.data() + it->second.size();
    // from_chars takes no spaces or sign and reports overflow, and stopping before the end is
    // refused too: "12" gives 12, while "12a", "+12" and "-1" give nullopt.
    auto [ponteiro, erro] = std::from_chars(it->second.data(), fim, valor);
    if (erro != std::errc{} || ponteiro != fim) return std::nullopt;
    return valor;
}

bool Acesso::pode(const std::string& permissao) const {
    return std::find(permissoes.begin(), permissoes.end(), permissao) != permissoes.end();
}

bool Acesso::ve_a_empresa_inteira() const {
    return usuario->papel == "admin" || usuario->papel == "dev" || !usuario->equipe_id;
}

bool Acesso::ve_a_equipe(const std::optional<std::string>& equipe_id) const {
    return ve_a_empresa_inteira() || equipe_id == usuario->equipe_id;
}

std::variant<Acesso, Resposta> acesso_do_pedido(Estado& estado, const Pedido& pedido, const std::string& permissao,
                                               bool muda) {
    auto* sessao = estado.sessao_do_pedido(pedido);
    if (!sessao) return nao_autenticado();
    auto* usuario = estado.dados.usuario_por_id(sessao->usuario_id);
    if (!usuario || !estado.dados.empresa(sessao->cliente_id)) return nao_autenticado();
    Acesso acesso{sessao, usuario, sessao->cliente_id, permissoes_do_papel(usuario->papel),
                  sessao->visto_por.has_value()};
    // The permission is checked before the read-only rule, so a "view as" token without it gets
    // PROIBIDO even for a change.
    if (!permissao.empty() && !acesso.pode(permissao)) return proibido();
    if (muda && acesso.somente_leitura)
        return problema(403, "SOMENTE_LEITURA", "Na visão de outra pessoa nada pode ser alterado");
    return acesso;
}

Manipulador com_acesso(Backend& backend, std::string permissao, bool muda, TrabalhoComAcesso trabalho) {
    return [&backend, permissao = std::move(permissao), muda, trabalho](Pedido& pedido) {
        auto& estado = backend.estado();
        // Taken before the check and held until `trabalho` returns, which keeps the pointers in
        // the Acesso valid.
        auto guarda = estado.travar();
        auto acesso = acesso_do_pedido(estado, pedido, permissao, muda);
        if (auto* recusa = std::get_if<Resposta>(&acesso)) return *recusa;
        return trabalho(estado, std::get<Acesso>(acesso), pedido);
    };
}

std::optional<std::string> telefone_e164(const std::string& digitado) {
    std::string digitos;
    for (char c : digitado)
        if (c >= '0' && c <= '9') digitos += c;
    const bool internacional = digitado.find('+') != std::string::npos;
    // "(11) 98888-7777" has 11 digits and becomes +5511988887777; "+1 415 555 0123" also has 11,
    // but its plus sign keeps it from getting the 55.
    if (!internacional && (digitos.size() == 10 || digitos.size() == 11)) return "+55" + digitos;
    if (digitos.size() < 8 || digitos.size() > 15) return std::nullopt;
    return "+" + digitos;
}

std::string dia_antes(Instante agora, int dias) {
    const auto dia = std::chrono::floor<std::chrono::days>(agora) - std::chrono::days(dias);
    const std::chrono::year_month_day data{dia};
    char texto[16];
    std::snprintf(texto, sizeof texto, "%04d-%02u-%02u", static_cast<int>(data.year()),
                  static_cast<unsigned>(data.month()), static_cast<unsigned>(data.day()));
    return texto;
}

void encerrar_sessoes(Estado& estado, const std::string& usuario_id) {
    // Sessions in which this person views somebody else end as well, not just their own.
    estado.acessos.remover_se([&](const SessaoDeAcesso& s) { return s.usuario_id == usuario_id || s.visto_por == usuario_id; });
    estado.renovacoes.remover_se([&](const SessaoDeRenovacao& s) { return s.usuario_id == usuario_id; });
}

}  // namespace miru::simulador
