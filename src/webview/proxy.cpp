#include "webview/proxy.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "comum/log.h"

namespace miru::webview {

namespace {

std::string em_minusculas(std::string_view texto) {
    std::string saida(texto);
    std::ranges::transform(saida, saida.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return saida;
}

std::optional<std::uint16_t> porta_do_esquema(std::string_view esquema) {
    if (esquema.empty() || esquema == "http") return 80;
    if (esquema == "https") return 443;
    if (esquema == "socks" || esquema == "socks4" || esquema == "socks5") return 1080;
    return std::nullopt;
}

}  // namespace

std::optional<HostEPorta> host_e_porta(std::string_view endereco) {
    std::string esquema;
    if (const auto separador = endereco.find("://"); separador != std::string_view::npos) {
        esquema = em_minusculas(endereco.substr(0, separador));
        endereco.remove_prefix(separador + 3);
    }
    endereco = endereco.substr(0, endereco.find_first_of("/?#\\"));
    if (const auto arroba = endereco.rfind('@'); arroba != std::string_view::npos) endereco.remove_prefix(arroba + 1);
    std::string_view host = endereco;
    std::optional<std::string_view> porta;
    if (endereco.starts_with('[')) {
        const auto fecha = endereco.find(']');
        if (fecha == std::string_view::npos) return std::nullopt;
        host = endereco.substr(0, fecha + 1);
        const auto resto = endereco.substr(fecha + 1);
        if (!resto.empty()) {
            if (!resto.starts_with(':')) return std::nullopt;
            porta = resto.substr(1);
        }
    } else if (const auto dp = endereco.find(':'); dp != std::string_view::npos) {
        host = endereco.substr(0, dp);
        porta = endereco.substr(dp + 1);
    }
    if (host.empty()) return std::nullopt;
    HostEPorta r{em_minusculas(host), 0};
    if (!porta || porta->empty()) {
        const auto padrao = porta_do_esquema(esquema);
        if (!padrao) return std::nullopt;
        r.porta = *padrao;
        return r;
    }
    unsigned valor = 0;
    const auto [fim, falha] = std::from_chars(porta->data(), porta->data() + porta->size(), valor);
    if (falha != std::errc() || fim != porta->data() + porta->size() || valor == 0 || valor > 65535)
        return std::nullopt;
    r.porta = static_cast<std::uint16_t>(valor);
    return r;
}

bool desafio_do_proxy(std::string_view endereco, std::string_view proxy) {
    const auto a = host_e_porta(endereco);
    const auto b = host_e_porta(proxy);
    return a && b && *a == *b;
}

AutenticacaoDaConta::AutenticacaoDaConta(std::string conta,
                                         std::optional<plataforma::CredenciaisBasicas> credenciais,
                                         std::function<void()> ao_recusar)
    : conta_(std::move(conta)), credenciais_(std::move(credenciais)), ao_recusar_(std::move(ao_recusar)) {}

plataforma::RespostaDeAutenticacao AutenticacaoDaConta::responder(const plataforma::PedidoDeAutenticacao& pedido) {
    using plataforma::RespostaDeAutenticacao;
    if (!pedido.do_proxy) return RespostaDeAutenticacao::cancelar();
    if (!credenciais_) return RespostaDeAutenticacao::do_motor();
    if (recusada_) return RespostaDeAutenticacao::cancelar();
    if (pedido.nova_tentativa.value_or(respondeu_)) {
        recusada_ = true;
        registrar("[miru][casca] o proxy recusou o usuario e a senha na conta " + conta_ +
                  "; nenhuma nova tentativa ate a pagina ser recarregada");
        if (ao_recusar_) ao_recusar_();
        return RespostaDeAutenticacao::cancelar();
    }
    respondeu_ = true;
    return RespostaDeAutenticacao::responder(*credenciais_);
}

void AutenticacaoDaConta::recomecar() {
    respondeu_ = false;
    recusada_ = false;
}

}  // namespace miru::webview
