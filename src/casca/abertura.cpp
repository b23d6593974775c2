// Opening a number's tab: its profile folder (never one another tab uses, never a login whose
// deletion is still owed), its view, and its entry in the registry.
#include <algorithm>
#include <set>

#include "casca/casca.h"
#include "casca/pasta_da_conta.h"
#include "casca/vista_da_conta.h"
#include "comum/log.h"
#include "servicos/ambiente.h"
#include "servicos/janelas.h"

namespace miru::casca {

Resultado<void> Casca::abrir_aba(const std::string& conta, const std::optional<std::string>& apelido) {
    auto estado = this->estado();
    if (!estado) return sucesso();
    if (rotulo_do_app(conta)) return erro("id de conta reservado: " + conta);
    if (ativar(conta)) return sucesso();  // already open: it only comes forward
    if (!plataforma_.janela(janelas::kCasca)) {
        registrar("[miru][casca] casca ainda nao aberta; aba " + conta + " nao criada");
        return sucesso();
    }

    // Two open tabs never share a profile: one browser profile would serve two numbers, and
    // `deslogar` of one would delete the other's login.
    std::vector<std::filesystem::path> em_uso;
    estado->com_registro([&](abas::RegistroAbas& r) {
        for (const auto& [id, aba] : r.abas) em_uso.push_back(aba.pasta_de_perfil);
    });
    auto usada = [&](const std::filesystem::path& p) {
        return std::any_of(em_uso.begin(), em_uso.end(), [&](const auto& u) { return mesma_pasta(u, p); });
    };
    // A folder whose deletion is owed is no earlier login to take over.
    const auto pasta = pasta_da_conta(pasta_local_, plataforma_.pasta_temporaria(), conta,
                                      [&](const std::filesystem::path& p) { return usada(p) || perfis_a_apagar_.anotado(p); });
    if (usada(pasta)) return erro("a pasta de perfil de " + conta + " ja e usada por outra aba");
    // A login removed before must not come back with the number: its folder goes first, and while
    // its browser still holds it the number waits, rather than open on a half-deleted profile.
    std::erase_if(esperando_o_perfil_, [&](const AberturaEsperando& a) { return a.conta == conta; });
    if (perfis_a_apagar_.anotado(pasta) && !perfis_a_apagar_.apagar(pasta)) {
        esperando_o_perfil_.push_back({conta, apelido, pasta});
        registrar("[miru][casca] aba " + conta + " abre quando o perfil anterior for apagado");
        return sucesso();
    }
    const AreaConversa area = estado->com_area([](AreaConversa& a) { return a; });
    const auto url = ambiente::endereco_whatsapp();
    if (!url) return erro("URL do WhatsApp Web invalida");

    auto webview = TENTAR(plataforma_.criar_webview(
        janelas::kCasca, opcoes_da_vista(conta, *url, pasta, estado->argumentos_do_navegador, area, acoes_da_vista(conta))));
    const AjustesDoNumero ajustes = retomar_ajustes(conta);
    if (auto titulo = webview->ao_mudar_titulo([this, conta](const std::string& texto) { ao_titulo_da_conta(conta, texto); });
        !titulo)
        registrar("[miru][casca] sem o titulo da pagina da conta " + conta + ": " + titulo.erro());

    const bool na_fila = plataforma_.no_fio_da_ui(
        [this, conta, url = *url, credenciais = estado->credenciais_do_proxy, canal = estado->canal] {
            webviews_.ligar(conta, url, credenciais, canal);
        });
    if (!na_fila) return erro("a interface nao aceita mais tarefas");

    estado->com_registro([&](abas::RegistroAbas& r) {
        if (!r.abas.contains(conta)) r.ordem.push_back(conta);
        abas::Aba aba;
        aba.conta_id = conta;
        std::set<std::size_t> usados;
        for (const auto& [id, aberta] : r.abas)
            if (id != conta) usados.insert(aberta.numero_de_abertura);
        aba.numero_de_abertura = 1;
        while (usados.contains(aba.numero_de_abertura)) ++aba.numero_de_abertura;
        aba.apelido = apelido.value_or(conta);
        aba.pasta_de_perfil = pasta;
        aba.cor = *ajustes.cor;
        aba.zoom = ajustes.zoom;
        aba.silencio_ate = ajustes.silencio_ate;
        r.abas[conta] = std::move(aba);  // a fresh tab: conectando, nothing unread
        r.ativa = conta;
    });
    dispor_e_anunciar();
    return sucesso();
}

Resultado<void> Casca::abrir_aba_de_outro_fio(const std::string& conta) {
    return espera_da_ui_.executar(
        [this](std::function<void()> tarefa) { return plataforma_.no_fio_da_ui(std::move(tarefa)); },
        [this, conta] { return abrir_aba(conta, std::nullopt); });
}

}  // namespace miru::casca
