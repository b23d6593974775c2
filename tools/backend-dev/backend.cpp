/*
 * Assembles the simulator from its configuration and decides what a request meets before its
 * handler runs. A plain request passes the Host check, then the failures set through the control
 * endpoint, and last the route table. A channel takes two calls: `admitir_no_canal` judges the
 * handshake, and `abrir_canal` checks the token again before registering the connection.
 * Credentials and business data live in `estado_`, behind its lock.
 */
#include "backend-dev/backend.h"

#include <algorithm>
#include <cctype>

#include "backend-dev/erros.h"
#include "backend-dev/recursos/recursos.h"

namespace miru::simulador {

// The clock is copied into both members, not moved, so the state and the channel side read the
// same time source.
Backend::Backend(ConfiguracaoDoBackend configuracao)
    : estado_(std::move(configuracao.dados), configuracao.relogio),
      central_(configuracao.relogio),
      pasta_whatsapp_(std::move(configuracao.pasta_whatsapp)),
      pasta_de_atualizacoes_(std::move(configuracao.pasta_de_atualizacoes)) {
    estado_.recuperacao_ligada = configuracao.recuperacao_ligada;
    // Must run before requests are served, since the seed's relative times become instants here.
    // Using the state's clock lets a test clock date them too.
    ancorar_no_tempo(estado_.dados, estado_.agora());
    rotas_de_autenticacao(rotas_, *this);
    rotas_do_usuario(rotas_, *this);
    rotas_do_inicio(rotas_, *this);
    rotas_de_optout(rotas_, *this);
    rotas_de_equipes(rotas_, *this);
    rotas_de_usuarios(rotas_, *this);
    rotas_de_controle(rotas_, *this);
    rotas_do_whatsapp(rotas_, *this);
    rotas_de_atualizacoes(rotas_, *this);
}

// The values are matched to the fields of `Enderecos` by position. All are strings, so a swapped
// pair would still compile.
Enderecos enderecos_na_porta(std::uint16_t porta) {
    const auto p = std::to_string(porta);
    return {"http://127.0.0.1:" + p, "ws://127.0.0.1:" + p + kCaminhoDoCanal, "http://localhost:" + p + "/whatsapp/",
            "http://127.0.0.1:" + p + "/dev", "http://127.0.0.1:" + p + "/atualizacoes"};
}

bool host_local(const std::string& host) {
    std::string nome = host;
    // An IPv6 literal has colons of its own, so the cut is made at the bracket; "[::1]:8080"
    // becomes "[::1]".
    if (nome.starts_with('[')) {
        auto fim = nome.find(']');
        if (fim == std::string::npos) return false;
        nome = nome.substr(0, fim + 1);
    } else if (auto dois_pontos = nome.rfind(':'); dois_pontos != std::string::npos) {
        nome = nome.substr(0, dois_pontos);
    }
    std::transform(nome.begin(), nome.end(), nome.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Done after the port is cut, because the root dot stands before the colon: "LOCALHOST.:8080"
    // ends up as "localhost".
    if (nome.ends_with('.')) nome.pop_back();
    // The prefix alone is not enough: "127.example.com" also starts with "127." but its letters
    // fail the digits-and-dots test.
    return nome == "localhost" || nome.ends_with(".localhost") || nome == "[::1]" ||
           (nome.starts_with("127.") && nome.find_first_not_of("0123456789.") == std::string::npos);
}

namespace {

// nullopt lets the request go on; a request without a Host header is refused as well.
std::optional<Resposta> recusar_host(const Pedido& pedido) {
    auto host = pedido.cabecalho("host");
    if (host && host_local(*host)) return std::nullopt;
    return problema(403, "HOST_RECUSADO", "Este servidor só atende endereços locais");
}

}  // namespace

std::optional<Resposta> Backend::falha_pedida(const Pedido& pedido) {
    // Only the app's own paths: the control endpoint that set a failure must still clear it.
    if (!pedido.caminho.starts_with("/v1/")) return std::nullopt;
    // The lock is released on return, before `atender` reaches the handlers, which take the same
    // non-recursive mutex.
    auto guarda = estado_.travar();
    for (const auto& falha : estado_.falhas_pedidas) {
        // The first match in list order wins. An entry with an empty method and path "/v1/me"
        // answers both GET and POST there.
        if ((falha.metodo.empty() || falha.metodo == pedido.metodo) && falha.caminho == pedido.caminho)
            return problema(falha.status, falha.codigo, "Falha pedida pelo controle");
    }
    return std::nullopt;
}

Resposta Backend::atender(Pedido& pedido) {
    if (auto recusa = recusar_host(pedido)) return *recusa;
    if (auto falha = falha_pedida(pedido)) return *falha;
    return rotas_.atender(pedido);
}

Backend::Admissao Backend::admitir_no_canal(const Pedido& pedido) {
    Admissao admissao;
    if (auto recusa = recusar_host(pedido)) {
        admissao.recusa = std::move(recusa);
        return admissao;
    }
    if (pedido.caminho != kCaminhoDoCanal) {
        admissao.recusa = nao_encontrado();
        return admissao;
    }
    auto token = pedido.portador();
    if (!token) {
        admissao.recusa = nao_autenticado();
        return admissao;
    }
    admissao.chave_do_token = chave_de_token(*token);
    auto guarda = estado_.travar();
    // `achar` drops an expired record, so an expired token is reported as unknown, not as revoked.
    // The lock is held to the end because `registro` points into the store.
    auto* registro = estado_.tokens_de_canal.achar(*token, estado_.agora());
    if (!registro) {
        admissao.fechar_com_1008 = "token desconhecido";
    } else if (registro->revogado) {
        admissao.fechar_com_1008 = "token revogado";
    } else {
        admissao.usuario_id = registro->usuario_id;
        admissao.rotulo = registro->rotulo;
    }
    return admissao;
}

std::optional<std::uint64_t> Backend::abrir_canal(const Admissao& admissao,
                                                  std::shared_ptr<ConexaoDoCanal> conexao) {
    // The state's lock is held while `conectar` takes the central's own, so no code may take them
    // in the opposite order.
    auto guarda = estado_.travar();
    auto* registro = estado_.tokens_de_canal.pela_chave(admissao.chave_do_token);
    if (!registro || registro->revogado) return std::nullopt;
    return central_.conectar(std::move(conexao), admissao.usuario_id, admissao.chave_do_token, admissao.rotulo);
}

}  // namespace miru::simulador
