// The backend's answer comes from outside: cutting it must never crash, and what it yields holds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "auth/resposta.h"
#include "servicos/ambiente.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view bytes(reinterpret_cast<const char*>(dados), tamanho);
    if (!miru::ambiente::utf8_valido(miru::auth::decodificar_utf8_com_substituicao(bytes))) std::abort();
    auto resposta = miru::auth::cortar_resposta(bytes);
    if (resposta.ok() && resposta->corpo.is_discarded()) std::abort();
    return 0;
}
