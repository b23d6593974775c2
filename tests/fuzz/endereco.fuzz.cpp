// Every address the host reads goes through Endereco (configuration, redirects, the engine's
// addresses): reading must never crash, what it writes back must read the same, and what the
// channel writes into its handshake's request line never carries a space or a line break.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "canal/endereco.h"
#include "comum/endereco.h"
#include "webview/origem.h"
#include "webview/proxy.h"

namespace {

bool tem_separador(std::string_view texto) {
    for (unsigned char c : texto)
        if (c <= 0x20 || c == 0x7F) return true;
    return false;
}

void conferir(const miru::Endereco& e) {
    for (char c : e.esquema() + e.host())
        if (c >= 'A' && c <= 'Z') std::abort();
    if (e.porta_escrita() == std::uint16_t{0}) std::abort();
    if (tem_separador(e.texto())) std::abort();
    auto de_novo = miru::Endereco::analisar(e.texto());
    if (!de_novo || de_novo->texto() != e.texto() || de_novo->origem() != e.origem()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto(reinterpret_cast<const char*>(dados), tamanho);
    if (auto e = miru::Endereco::analisar(texto)) conferir(*e);

    static const auto base = *miru::Endereco::analisar("https://h:8443/a/b/latest.json?v=1");
    if (auto r = base.resolver(texto)) conferir(*r);

    if (auto canal = miru::canal::interpretar_endereco(texto)) {
        if (canal->servidor.empty() || !canal->alvo.starts_with('/')) std::abort();
        if (tem_separador(canal->alvo) || tem_separador(canal->cabecalho_host)) std::abort();
    }
    if (auto origem = miru::webview::origem_de(texto)) {
        if (tem_separador(*origem) || origem->find("://") == std::string::npos) std::abort();
    }
    (void)miru::webview::host_e_porta(texto);
    (void)miru::ler_porta(texto);
    return 0;
}
