#include "webview/proxy.h"

#include "comum/endereco.h"
#include "comum/log.h"

namespace miru::webview {

namespace {

// A proxy's own schemes; without a port written, the scheme's.
std::optional<std::uint16_t> porta_do_proxy(std::string_view esquema) {
    if (esquema == "http") return 80;
    if (esquema == "https") return 443;
    if (esquema == "socks" || esquema == "socks4" || esquema == "socks5") return 1080;
    return std::nullopt;
}

}  // namespace

std::optional<HostEPorta> host_e_porta(std::string_view endereco) {
    // A bare "host:port" is an http proxy, as browsers take one.
    const bool com_esquema = endereco.find("://") != std::string_view::npos;
    auto lido = Endereco::analisar(com_esquema ? std::string(endereco) : "http://" + std::string(endereco));
    if (!lido || lido->host().empty()) return std::nullopt;
    const auto porta = lido->porta_escrita() ? lido->porta_escrita() : porta_do_proxy(lido->esquema());
    if (!porta) return std::nullopt;
    return HostEPorta{lido->host_na_autoridade(), *porta};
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
