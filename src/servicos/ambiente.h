#pragma once
// The client's settings come only from environment variables. Every reader reads the variable at
// the moment it is needed: nothing here is cached.
#include <optional>
#include <string>
#include <string_view>

#include "comum/resultado.h"

namespace miru::ambiente {

// Unset, not valid UTF-8, or blank after trimming Unicode white space → nullopt; else trimmed.
std::optional<std::string> ler(const char* nome);

// Untrimmed: unset or not valid UTF-8 → nullopt; the value otherwise (even empty).
std::optional<std::string> ler_cru(const char* nome);

// Pure helpers, exposed for tests.
bool utf8_valido(std::string_view texto);
std::string aparar_unicode(std::string_view texto);  // expects valid UTF-8
bool tem_espaco_unicode(std::string_view texto);     // expects valid UTF-8

inline constexpr const char* kApiPadrao = "https://api.miru.com.br";
inline constexpr const char* kCanalPadrao = "wss://api.miru.com.br/v1/canal-cliente";
inline constexpr const char* kDownloadPadrao = "https://downloads.miru.com.br";
inline constexpr const char* kWhatsappPadrao = "https://web.whatsapp.com/";
inline constexpr const char* kNomeDoComputadorPadrao = "Maquina da vendedora";

std::optional<std::string> token();   // MIRU_CLIENTE_TOKEN
std::string endereco_api();           // MIRU_CLIENTE_API_URL
std::string endereco_canal();         // MIRU_CLIENTE_CANAL_URL
std::string endereco_download();      // MIRU_CLIENTE_DOWNLOAD_URL: no trailing "/", default when unset
std::string endereco_manifesto();     // endereco_download() + "/latest.json"
// MIRU_CLIENTE_URL, not trimmed, judged by a URL parser: a value beginning with "https://", or with
// "http://" and whose host is "localhost" or ends with ".localhost", is used; unset, not valid UTF-8,
// anything before the scheme (a space too), or any other scheme or host selects the default; text
// that begins so but does not parse as an absolute URL with a host is an error. The address returned is exactly the text that was judged (spaces, quotes, braces and
// non-ASCII bytes outside the host percent-encoded first, as a browser would).
Resultado<std::string> endereco_whatsapp();
std::string nome_do_computador();     // COMPUTERNAME

// The pure rule behind endereco_whatsapp(), for tests: `valor` as read (nullopt: unset).
Resultado<std::string> url_do_whatsapp(const std::optional<std::string>& valor);

struct Proxy {
    std::string servidor;
    struct Credenciais {
        std::string usuario;
        std::string senha;
    };
    std::optional<Credenciais> credenciais;
};
// MIRU_CLIENTE_PROXY with MIRU_CLIENTE_PROXY_USUARIO / MIRU_CLIENTE_PROXY_SENHA.
std::optional<Proxy> proxy();

// The variables that hold secrets: no process the client starts (a web process, the network
// process, the browser, an installer) ever gets them.
inline constexpr const char* kVariaveisSecretas[] = {"MIRU_CLIENTE_TOKEN", "MIRU_CLIENTE_PROXY_USUARIO",
                                                     "MIRU_CLIENTE_PROXY_SENHA"};

// Moves the secrets out of the process environment into the process's memory, where ler() and
// ler_cru() still find them. Called first thing at start, before any thread or child exists:
// every child (WebKit's and WebView2's processes inherit the environment) is then born without
// them, and a variable set again later is not read.
void guardar_segredos();
// Puts them back (tests).
void devolver_segredos();

}  // namespace miru::ambiente
