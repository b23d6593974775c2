#include "main/backend_da_pagina.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include <boost/algorithm/string/predicate.hpp>

#include "auth/endereco.h"

namespace miru {

namespace {

// Header names are case-insensitive in HTTP, so "Set-Cookie" must match "set-cookie".
bool esta_entre(std::string_view nome, std::span<const std::string_view> nomes) {
    return std::ranges::any_of(nomes, [&](std::string_view n) { return boost::algorithm::iequals(nome, n); });
}

// Headers that describe one connection, never the message (RFC 9110 §7.6.1).
constexpr std::array<std::string_view, 8> kDoSalto = {
    "connection", "keep-alive", "proxy-connection", "te",
    "trailer",    "transfer-encoding", "upgrade", "host"};

// Sent again by the session from its own jar and body.
constexpr std::array<std::string_view, 2> kDoJarro = {"cookie", "content-length"};
// Kept by the jar, or no longer true of the decoded body.
constexpr std::array<std::string_view, 4> kRetidos = {"set-cookie", "set-cookie2", "content-length",
                                                      "content-encoding"};

}  // namespace

bool eh_pedido_ao_backend(std::string_view caminho) {
    if (!caminho.starts_with("/v1")) return false;
    // Index 3 is read only when the path is longer than "/v1". "/v1?a=1" passes, while "/v10" does
    // not.
    return caminho.size() == 3 || caminho[3] == '/' || caminho[3] == '?';
}

Resultado<std::string> endereco_no_backend(std::string_view base, std::string_view caminho) {
    const auto endereco = TENTAR(auth::analisar_endereco(base));
    if (!eh_pedido_ao_backend(caminho)) return erro("caminho fora do backend: " + std::string(caminho));

    std::string_view so_caminho = caminho.substr(0, caminho.find_first_of("?#"));
    for (std::size_t inicio = 0; inicio <= so_caminho.size();) {
        const auto fim = std::min(so_caminho.find('/', inicio), so_caminho.size());
        const auto segmento = so_caminho.substr(inicio, fim - inicio);
        if (segmento == "." || segmento == "..") return erro("caminho invalido: " + std::string(caminho));
        inicio = fim + 1;
    }
    for (unsigned char c : caminho)
        if (c <= 0x20 || c == 0x7f) return erro("caminho invalido: " + std::string(caminho));

    const std::string_view sem_esquema = base.substr(endereco.comTls ? 8 : 7);
    const std::string_view autoridade = sem_esquema.substr(0, sem_esquema.find('/'));
    std::string url = endereco.comTls ? "https://" : "http://";
    url += autoridade;
    url += auth::alvo_da_requisicao(endereco, caminho.substr(0, caminho.find('#')));
    return url;
}

plataforma::PedidoDePagina pedido_ao_backend(const plataforma::PedidoDePagina& pedido) {
    plataforma::PedidoDePagina saida{pedido.metodo, pedido.caminho, {}, pedido.corpo};
    for (const auto& [nome, valor] : pedido.cabecalhos)
        if (!esta_entre(nome, kDoSalto) && !esta_entre(nome, kDoJarro)) saida.cabecalhos.emplace_back(nome, valor);
    return saida;
}

// Taken by value so the strings can be moved out. Content-Type leaves the list for its own field,
// and without that header the field keeps what it had.
plataforma::RespostaDePagina resposta_do_backend(plataforma::RespostaDePagina resposta) {
    std::vector<std::pair<std::string, std::string>> passam;
    for (auto& [nome, valor] : resposta.cabecalhos) {
        if (boost::algorithm::iequals(nome, "content-type")) resposta.tipo = std::move(valor);
        else if (!esta_entre(nome, kDoSalto) && !esta_entre(nome, kRetidos))
            passam.emplace_back(std::move(nome), std::move(valor));
    }
    resposta.cabecalhos = std::move(passam);
    return resposta;
}

}  // namespace miru
