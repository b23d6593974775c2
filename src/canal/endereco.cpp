#include "canal/endereco.h"

#include <algorithm>
#include <cctype>

namespace miru::canal {

namespace {

// Only the text's side is lowered, so the prefix must be given in lower case.
bool comeca_com(std::string_view texto, std::string_view prefixo) {
    if (texto.size() < prefixo.size()) return false;
    return std::equal(prefixo.begin(), prefixo.end(), texto.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

}  // namespace

Resultado<EnderecoDoCanal> interpretar_endereco(std::string_view endereco) {
    EnderecoDoCanal e;
    std::string_view resto;
    if (comeca_com(endereco, "wss://")) {
        e.com_tls = true;
        e.porta = 443;
        resto = endereco.substr(6);
    } else if (comeca_com(endereco, "ws://")) {
        e.porta = 80;
        resto = endereco.substr(5);
    } else {
        return erro("endereco do canal precisa comecar com ws:// ou wss://");
    }
    resto = resto.substr(0, resto.find('#'));
    const std::size_t fim_autoridade = resto.find_first_of("/?");
    std::string_view autoridade = resto.substr(0, fim_autoridade);
    e.alvo = fim_autoridade == std::string_view::npos ? "/" : std::string(resto.substr(fim_autoridade));
    if (e.alvo.front() == '?') e.alvo.insert(0, "/");
    if (autoridade.find('@') != std::string_view::npos)
        return erro("endereco do canal com usuario nao e aceito");

    std::string_view host = autoridade;
    std::string_view porta;
    if (autoridade.starts_with('[')) {
        const std::size_t fecha = autoridade.find(']');
        if (fecha == std::string_view::npos) return erro("host invalido no endereco do canal");
        // The brackets stay in host for the Host header and come off only for servidor:
        // "[::1]:9000" gives "[::1]:9000" and "::1".
        host = autoridade.substr(0, fecha + 1);
        std::string_view depois = autoridade.substr(fecha + 1);
        if (!depois.empty()) {
            if (depois.front() != ':') return erro("host invalido no endereco do canal");
            porta = depois.substr(1);
            if (porta.empty()) return erro("porta invalida no endereco do canal");
        }
        e.servidor = std::string(host.substr(1, host.size() - 2));
    } else {
        if (const std::size_t dois_pontos = autoridade.rfind(':'); dois_pontos != std::string_view::npos) {
            host = autoridade.substr(0, dois_pontos);
            porta = autoridade.substr(dois_pontos + 1);
            if (porta.empty()) return erro("porta invalida no endereco do canal");
        }
        e.servidor = std::string(host);
    }
    if (e.servidor.empty()) return erro("host vazio no endereco do canal");
    if (!porta.empty()) {
        unsigned long valor = 0;
        for (char c : porta) {
            if (c < '0' || c > '9') return erro("porta invalida no endereco do canal");
            valor = valor * 10 + static_cast<unsigned long>(c - '0');
            // Checked after each digit, so valor never exceeds 655359 and a long run of digits
            // can't overflow it.
            if (valor > 65535) return erro("porta invalida no endereco do canal");
        }
        if (valor == 0) return erro("porta invalida no endereco do canal");
        const bool padrao = valor == e.porta;
        e.porta = static_cast<std::uint16_t>(valor);
        e.cabecalho_host = std::string(host) + (padrao ? "" : ":" + std::string(porta));
    } else {
        e.cabecalho_host = std::string(host);
    }
    return e;
}

bool valor_de_cabecalho_valido(std::string_view valor) {
    for (char c : valor) {
        const auto b = static_cast<unsigned char>(c);
        // The unsigned cast keeps bytes from 0x80 up out of the control range; they are accepted,
        // as is an empty value.
        if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
    }
    return true;
}

}  // namespace miru::canal
