#include "auth/https.h"

#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>

#include "auth/endereco.h"
#include "rede/conexao.h"

namespace miru::auth {

namespace {

constexpr std::size_t kPedaco = 8192;

asio::awaitable<Resultado<RespostaBackend>> postar(std::string base, std::string endpoint,
                                                   std::string corpo_json,
                                                   std::chrono::steady_clock::duration limite) {
    auto endereco = analisar_endereco(base);
    if (!endereco) co_return erro(endereco.erro());

    auto conexao = rede::Conexao::criar(co_await asio::this_coro::executor);
    conexao->definir_prazo(limite);
    struct Fechar {
        std::shared_ptr<rede::Conexao> c;
        ~Fechar() { c->fechar(); }  // the connection is dropped once the reading ends
    } fechar{conexao};

    // (g++ 12 miscompiles a co_await inside an if's initializer: awaited values get names.)
    auto conectada = co_await conexao->conectar(servidor_para_conectar(*endereco), endereco->porta, endereco->comTls);
    if (!conectada) co_return erro(conectada.erro());

    const std::string requisicao = montar_requisicao(*endereco, endpoint, corpo_json);
    auto escrita = co_await conexao->escrever(requisicao);
    if (!escrita) co_return erro(escrita.erro());

    // Up to the end of the answer as the server framed it; the rest of the connection is not
    // read, and an answer past the cap is refused as it grows.
    LeitorDeResposta leitor;
    std::array<char, kPedaco> pedaco;
    for (;;) {
        auto lidos = co_await conexao->ler(asio::buffer(pedaco));
        if (!lidos) co_return erro(lidos.erro());
        if (*lidos == 0) co_return leitor.terminar();
        auto completa = leitor.receber(std::string_view(pedaco.data(), *lidos));
        if (!completa) co_return erro(completa.erro());
        if (*completa) co_return leitor.terminar();
    }
}

// Coroutines are free functions with parameters by value: g++ 12 mishandles lambda coroutines
// with captures.
asio::awaitable<void> postar_no_strand(std::shared_ptr<std::optional<Resultado<RespostaBackend>>> saida,
                                       std::string base, std::string endpoint, std::string corpo,
                                       std::chrono::steady_clock::duration limite) {
    try {
        auto resultado = co_await postar(std::move(base), std::move(endpoint), std::move(corpo), limite);
        saida->emplace(std::move(resultado));
    } catch (const std::exception& e) {
        saida->emplace(erro(e.what()));
    }
}

}  // namespace

asio::awaitable<Resultado<RespostaBackend>> postar_json(std::string base, std::string endpoint,
                                                        std::string corpo_json,
                                                        std::chrono::steady_clock::duration limite) {
    // The request runs on a strand of its own so the deadline's handler never races its I/O,
    // whatever executor the caller runs on.
    auto saida = std::make_shared<std::optional<Resultado<RespostaBackend>>>();
    auto executor = co_await asio::this_coro::executor;
    co_await asio::co_spawn(asio::make_strand(executor),
                            postar_no_strand(saida, std::move(base), std::move(endpoint),
                                             std::move(corpo_json), limite),
                            asio::use_awaitable);
    co_return std::move(**saida);
}

}  // namespace miru::auth
