// MIRU_CLIENTE_API_URL is outside input: parsing it and writing the request must never crash.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "auth/endereco.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    auto endereco = miru::auth::analisar_endereco(texto);
    // Refusing an address is a valid outcome. The checks below bind only what the parser accepted.
    if (!endereco) return 0;
    if (endereco->servidor.empty()) std::abort();
    if (!endereco->caminho.empty() && endereco->caminho.front() != '/') std::abort();
    if (miru::auth::servidor_para_conectar(*endereco).empty()) std::abort();
    const std::string alvo = miru::auth::alvo_da_requisicao(*endereco, "/v1/auth/login");
    // Compares the ending only, because a path from the configured address may stand in front of
    // the route.
    if (!alvo.ends_with("/v1/auth/login")) std::abort();
    const std::string requisicao = miru::auth::montar_requisicao(*endereco, "/v1/auth/login", "{}");
    // The request line must carry the same target computed above, so the two functions cannot
    // drift apart.
    if (!requisicao.starts_with("POST " + alvo + " HTTP/1.1\r\n")) std::abort();
    return 0;
}
