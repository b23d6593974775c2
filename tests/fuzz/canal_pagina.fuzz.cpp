// Arbitrary account page messages into the channel's page-message handling: nothing may crash,
// every queued text is a JSON object in the channel's written form (compact, members in byte
// order), and strings are escaped exactly as a whole value would be.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "canal/mensagens.h"

namespace {

using namespace miru::canal;

void exigir(bool condicao) {
    if (!condicao) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    static const AlcasDoCanal alcas = AlcasDoCanal::criar();
    static const Agora agora = Agora(std::chrono::seconds(1700000000) + std::chrono::nanoseconds(5));
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);

    const bool repassar = tratar_mensagem_da_pagina(alcas, "conta \"1\"", texto, agora);
    std::size_t enviados = 0;
    while (auto enviado = alcas.fila_de_saida->tirar()) {
        ++enviados;
        auto valor = ler_json(*enviado);
        exigir(valor && valor->is_object() && valor->contains("tipo"));
        exigir(escrever_json(*valor) == *enviado);
        if ((*valor)["tipo"] == "resposta") exigir(!repassar);
    }
    if (!repassar) exigir(enviados <= 1);

    std::string escrito;
    acrescentar_texto_json(escrito, texto);
    exigir(escrito == escrever_json(json(std::string(texto))));
    return 0;
}
