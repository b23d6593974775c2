/*
 * Splits the backend's base address into its parts and builds the raw HTTP request from them.
 * analisar_endereco comes first; the other functions take its result and do not check it again.
 * The host stays as written for the Host header, and only servidor_para_conectar derives another
 * form of it.
 */
#include "auth/endereco.h"

#include "comum/endereco.h"
#include "comum/endereco_ip.h"

namespace miru::auth {

namespace {

// The port text of this address: the one port rule of every address, with the sign this
// address has always taken before the digits ("+8443"; a sign alone is no number).
std::optional<std::uint16_t> porta_do_backend(std::string_view texto) {
    // One sign at most is removed, so "+8443" reads as 8443 and "+" leaves an empty text for
    // ler_porta.
    if (texto.starts_with('+')) texto.remove_prefix(1);
    return ler_porta(texto);
}

}  // namespace

Resultado<EnderecoBackend> analisar_endereco(std::string_view texto) {
    EnderecoBackend endereco;
    std::string_view resto;
    if (texto.starts_with("https://")) {
        endereco.comTls = true;
        resto = texto.substr(8);
    } else if (texto.starts_with("http://")) {
        endereco.comTls = false;
        resto = texto.substr(7);
    } else {
        return erro("MIRU_CLIENTE_API_URL precisa comecar com http:// ou https://");
    }

    std::string_view autoridade = resto;
    if (const auto barra = resto.find('/'); barra != std::string_view::npos) {
        autoridade = resto.substr(0, barra);
        endereco.caminho = std::string(resto.substr(barra));
    }

    // The port is checked before the host: "https://:x" names the port.
    std::string_view servidor = autoridade;
    endereco.porta = endereco.comTls ? 443 : 80;
    if (const auto dois_pontos = autoridade.rfind(':'); dois_pontos != std::string_view::npos) {
        servidor = autoridade.substr(0, dois_pontos);
        const auto porta = porta_do_backend(autoridade.substr(dois_pontos + 1));
        if (!porta) return erro("porta invalida na MIRU_CLIENTE_API_URL");
        endereco.porta = *porta;
    }
    if (servidor.empty()) return erro("host vazio na MIRU_CLIENTE_API_URL");
    endereco.servidor = std::string(servidor);
    return endereco;
}

std::string servidor_para_conectar(const EnderecoBackend& endereco) {
    const std::string& s = endereco.servidor;
    if (s.size() < 2 || !s.starts_with('[') || !s.ends_with(']')) return s;
    std::string literal = s.substr(1, s.size() - 2);
    // The brackets come off only around a real IPv6 literal; other bracketed text is returned as
    // written.
    return ipv6_literal(literal) ? literal : s;
}

std::string alvo_da_requisicao(const EnderecoBackend& endereco, std::string_view endpoint) {
    // Avoids a double slash at the join: "/api/" with "/v1/auth/login" gives "/api/v1/auth/login",
    // and a path of "/" adds nothing. No slash is inserted, so the endpoint must bring its own.
    std::string_view base = endereco.caminho;
    while (base.ends_with('/')) base.remove_suffix(1);
    std::string alvo(base);
    alvo += endpoint;
    return alvo;
}

std::string montar_requisicao(const EnderecoBackend& endereco, std::string_view endpoint,
                              std::string_view corpo_json) {
    std::string r;
    r.reserve(160 + endereco.caminho.size() + endereco.servidor.size() + corpo_json.size());
    r += "POST ";
    r += alvo_da_requisicao(endereco, endpoint);
    r += " HTTP/1.1\r\n";
    r += "Host: ";
    r += endereco.servidor;  // the host alone, never the port
    r += "\r\n";
    r += "Content-Type: application/json\r\n";
    r += "Content-Length: ";
    // Counts bytes, not characters, as HTTP requires: an "é" in UTF-8 adds two. A wrong count
    // would make the server cut the body short or wait for more.
    r += std::to_string(corpo_json.size());
    r += "\r\n";
    // Each connection carries one request, so the server is told to close it after answering.
    r += "Connection: close\r\n";
    // This empty line ends the headers; whatever follows it is read as the body.
    r += "\r\n";
    r += corpo_json;
    return r;
}

}  // namespace miru::auth
