/*
 * Carries a page's request to the backend over WinINet and expires the cookies that WinINet holds
 * for it. A forward gets its own detached thread, which opens session, connection and request in
 * that order, sends, reads status, headers and body, and hands the result or the error to the
 * responder. Both entry points meet only in WinINet's cookie store: forwarded requests use it, and
 * the cookie removal runs synchronously on the caller's thread.
 */
#include "plataforma/win32/encaminhador.h"

#include <windows.h>
#include <wininet.h>

#include <cwchar>
#include <memory>
#include <thread>
#include <vector>

#include "plataforma/win32/webview2_com.h"

namespace miru::plataforma::win32 {

namespace {

// An I/O pause this long ends the request as unreachable.
constexpr DWORD kPrazoMs = 30000;

// Closes its handle on scope exit. Declared parent first, the handles close in reverse: request,
// connection, session. Don't copy one: both copies would close the same handle.
struct Alca {
    HINTERNET h = nullptr;
    ~Alca() {
        if (h) InternetCloseHandle(h);
    }
};

// Call it right after the failing call, since another API call may replace the last error. In a
// return expression it still runs before the handles close.
std::string falha(const char* onde) {
    return std::string(onde) + " falhou (erro " + std::to_string(GetLastError()) + ")";
}

// Blocks until the whole answer is in memory. A failure at any step returns an error, while an
// HTTP error status such as 404 is an ordinary response.
Resultado<RespostaDePagina> enviar(const std::string& endereco, const PedidoDePagina& pedido) {
    const std::wstring url = largo(endereco);
    URL_COMPONENTSW partes{};
    partes.dwStructSize = sizeof partes;
    wchar_t host[256] = {};
    wchar_t caminho[4096] = {};
    partes.lpszHostName = host;
    partes.dwHostNameLength = 256;
    partes.lpszUrlPath = caminho;
    partes.dwUrlPathLength = 4096;
    wchar_t extra[4096] = {};
    partes.lpszExtraInfo = extra;
    partes.dwExtraInfoLength = 4096;
    // Also fails when the host, path or query does not fit its buffer.
    if (!InternetCrackUrlW(url.c_str(), 0, 0, &partes)) return erro("endereco invalido para o backend: " + endereco);
    const bool seguro = partes.nScheme == INTERNET_SCHEME_HTTPS;
    if (!seguro && partes.nScheme != INTERNET_SCHEME_HTTP) return erro("endereco invalido para o backend: " + endereco);

    Alca sessao{InternetOpenW(L"MIRU Cliente", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)};
    if (!sessao.h) return erro(falha("InternetOpen"));
    DWORD prazo = kPrazoMs;
    // Set before the connection is opened, because handles created from the session inherit its
    // options.
    for (DWORD opcao : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
        InternetSetOptionW(sessao.h, opcao, &prazo, sizeof prazo);
    Alca conexao{InternetConnectW(sessao.h, host, partes.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0)};
    if (!conexao.h) return erro(falha("InternetConnect"));
    const std::wstring alvo = std::wstring(caminho) + extra;
    // Nothing here turns off cookies or automatic redirects, so WinINet adds the stored cookies
    // and follows redirects itself.
    DWORD bandeiras = INTERNET_FLAG_NO_UI | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                      INTERNET_FLAG_PRAGMA_NOCACHE;
    if (seguro) bandeiras |= INTERNET_FLAG_SECURE;
    Alca requisicao{HttpOpenRequestW(conexao.h, largo(pedido.metodo).c_str(), alvo.c_str(), nullptr, nullptr,
                                     nullptr, bandeiras, 0)};
    if (!requisicao.h) return erro(falha("HttpOpenRequest"));
    // The body arrives decoded, as the forwarder expects.
    BOOL decodificar = TRUE;
    InternetSetOptionW(requisicao.h, INTERNET_OPTION_HTTP_DECODING, &decodificar, sizeof decodificar);
    std::wstring cabecalhos;
    for (const auto& [nome, valor] : pedido.cabecalhos) {
        // A line break inside a name or value would start another header line, so such a header is
        // left out and the rest still go.
        if (nome.find_first_of("\r\n") != std::string::npos || valor.find_first_of("\r\n") != std::string::npos) continue;
        cabecalhos += largo(nome) + L": " + largo(valor) + L"\r\n";
    }
    std::string corpo = pedido.corpo;
    if (!HttpSendRequestW(requisicao.h, cabecalhos.empty() ? nullptr : cabecalhos.c_str(),
                          static_cast<DWORD>(cabecalhos.size()), corpo.empty() ? nullptr : corpo.data(),
                          static_cast<DWORD>(corpo.size())))
        return erro(falha("HttpSendRequest"));

    RespostaDePagina resposta;
    DWORD status = 0;
    DWORD tamanho = sizeof status;
    if (!HttpQueryInfoW(requisicao.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &tamanho, nullptr))
        return erro(falha("HttpQueryInfo"));
    resposta.status = static_cast<int>(status);
    // The first query has no buffer and only yields the size in bytes, hence the division to get
    // wide characters.
    tamanho = 0;
    HttpQueryInfoW(requisicao.h, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &tamanho, nullptr);
    std::wstring brutos(tamanho / sizeof(wchar_t) + 1, L'\0');
    if (HttpQueryInfoW(requisicao.h, HTTP_QUERY_RAW_HEADERS_CRLF, brutos.data(), &tamanho, nullptr)) {
        brutos.resize(tamanho / sizeof(wchar_t));
        const std::string texto = estreito(brutos);
        std::size_t inicio = texto.find("\r\n");  // after the status line
        // "Content-Type: text/html" becomes the pair "Content-Type" and "text/html". Lines without
        // a name before the colon, such as the blank one at the end, are skipped, and a repeated
        // header keeps one entry per line.
        while (inicio != std::string::npos) {
            inicio += 2;
            const auto fim = texto.find("\r\n", inicio);
            const std::string linha = texto.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
            if (const auto dp = linha.find(':'); dp != std::string::npos && dp > 0) {
                const auto valor = linha.find_first_not_of(' ', dp + 1);
                resposta.cabecalhos.emplace_back(linha.substr(0, dp),
                                                 valor == std::string::npos ? "" : linha.substr(valor));
            }
            inicio = fim;
        }
    }
    char bloco[16384];
    DWORD lidos = 0;
    for (;;) {
        // A successful read of zero bytes is the end; a failed read discards what had already
        // arrived.
        if (!InternetReadFile(requisicao.h, bloco, sizeof bloco, &lidos)) return erro(falha("InternetReadFile"));
        if (lidos == 0) break;
        resposta.corpo.append(bloco, lidos);
    }
    return resposta;
}

}  // namespace

void encaminhar_com_wininet(const std::string& endereco, const PedidoDePagina& pedido,
                            Plataforma::Responder responder) {
    // The lambda owns copies of the address and request because the caller may return before the
    // thread uses them.
    std::thread([endereco, pedido, responder = std::move(responder)] { responder(enviar(endereco, pedido)); })
        .detach();
}

Resultado<void> apagar_cookies_com_wininet(const std::string& endereco) {
    const auto autoridade = endereco.find("://");
    if (autoridade == std::string::npos) return erro("endereco invalido para o backend: " + endereco);
    const auto raiz = endereco.find('/', autoridade + 3);
    const std::string origem = endereco.substr(0, raiz);
    const std::string caminho = raiz == std::string::npos ? "/" : endereco.substr(raiz);
    // "/", "/v1", "/v1/auth", ...: the folders a cookie of this address may be scoped to.
    std::vector<std::string> pastas{"/"};
    // "/v1/auth/login" gives "/v1" and "/v1/auth" here, and the full path is added below. With a
    // trailing slash the loop has already added the last folder.
    for (std::size_t barra = caminho.find('/', 1); barra != std::string::npos; barra = caminho.find('/', barra + 1))
        pastas.push_back(caminho.substr(0, barra));
    if (caminho.size() > 1 && caminho.back() != '/') pastas.push_back(caminho);
    for (const auto& pasta : pastas) {
        const std::wstring url = largo(origem + pasta);
        DWORD tamanho = 0;
        // Asks for the size first. A folder with no cookies fails here and is passed over, not
        // reported.
        if (!InternetGetCookieExW(url.c_str(), nullptr, nullptr, &tamanho, INTERNET_COOKIE_HTTPONLY, nullptr) ||
            tamanho == 0)
            continue;
        std::wstring lidos(tamanho, L'\0');
        if (!InternetGetCookieExW(url.c_str(), nullptr, lidos.data(), &tamanho, INTERNET_COOKIE_HTTPONLY, nullptr))
            continue;
        // Cuts at the first null, so the terminator and any unused tail stay out of the last
        // cookie.
        lidos.resize(wcsnlen(lidos.c_str(), lidos.size()));
        // "a=1; b=2": each name, expired under every folder it may live in.
        for (std::size_t inicio = 0; inicio < lidos.size();) {
            auto fim = lidos.find(L';', inicio);
            if (fim == std::wstring::npos) fim = lidos.size();
            std::wstring par = lidos.substr(inicio, fim - inicio);
            inicio = fim + 1;
            const auto igual = par.find(L'=');
            // For " b=2" this takes " b", then trims it to "b". Without "=" the whole piece is the
            // name.
            std::wstring nome = par.substr(0, igual);
            nome.erase(0, nome.find_first_not_of(L' '));
            if (nome.empty()) continue;
            // The read gives names and values but no path, and a cookie is replaced only when its
            // path matches too, so each folder is tried.
            for (const auto& destino : pastas) {
                const std::wstring dados = L"; expires=Thu, 01-Jan-1970 00:00:00 GMT; path=" + largo(destino);
                InternetSetCookieExW(url.c_str(), nome.c_str(), dados.c_str(), INTERNET_COOKIE_HTTPONLY, 0);
            }
        }
    }
    return sucesso();
}

}  // namespace miru::plataforma::win32
