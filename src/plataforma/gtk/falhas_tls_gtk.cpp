/*
 * Turns the TLS refusals of a webview into log lines a seller or support can read. WebKit reports
 * them through two signals: a refused certificate comes with a set of flags, while a handshake
 * that broke off comes as an error with the engine's text. Each handler picks the wording through
 * its own helper and hands the line to recusar, which limits how often it is logged. Both return
 * FALSE, so WebKit's own handling of the failed load goes on.
 */
#include <string>
#include <utility>

#include "plataforma/gtk/plataforma_gtk.h"
#include "rede/piso_tls.h"
#include "webview/limites.h"

namespace miru::plataforma::gtk {

namespace {

// Why WebKit turned a server's certificate down, in the seller's and support's words.
std::string motivos_do_certificado(GTlsCertificateFlags erros) {
    // Static because the table below, static too, keeps a pointer into this string. The sizes come
    // from rede/piso_tls.h, so the text follows the floor.
    static const std::string fraco = "chave ou algoritmo fraco demais (chave abaixo de " +
                                     std::to_string(rede::kBitsMinimosRsa) + " bits RSA ou " +
                                     std::to_string(rede::kBitsMinimosEc) + " bits EC)";
    static const std::pair<GTlsCertificateFlags, const char*> kMotivos[] = {
        {G_TLS_CERTIFICATE_UNKNOWN_CA, "emissor desconhecido"},
        {G_TLS_CERTIFICATE_BAD_IDENTITY, "nome errado (o certificado e de outro servidor)"},
        {G_TLS_CERTIFICATE_NOT_ACTIVATED, "ainda nao valido"},
        {G_TLS_CERTIFICATE_EXPIRED, "expirado"},
        {G_TLS_CERTIFICATE_REVOKED, "revogado"},
        {G_TLS_CERTIFICATE_INSECURE, fraco.c_str()},
        {G_TLS_CERTIFICATE_GENERIC_ERROR, "certificado invalido"},
    };
    std::string texto;
    // Several flags may be set at once and are told in table order: BAD_IDENTITY with EXPIRED
    // gives "nome errado (...), expirado". A flag without a row adds nothing, hence the general
    // text below.
    for (const auto& [bit, motivo] : kMotivos)
        if (erros & bit) texto += (texto.empty() ? "" : ", ") + std::string(motivo);
    return texto.empty() ? "certificado recusado" : texto;
}

// A handshake the floor ended: the engine's text says which side refused and why.
std::string motivo_do_aperto(const GError* falha) {
    const std::string texto = falha->message ? falha->message : "";
    if (texto.find("protocol version") != std::string::npos ||
        texto.find("unsupported version") != std::string::npos)
        return "o servidor so fala uma versao antiga do TLS (antes da 1.2)";
    return "falha no TLS (" + texto + ")";
}

}  // namespace

void WebviewGtk::ligar_falhas_de_tls() {
    // Both connections carry a raw `this` and hold no reference, so they must be gone before the
    // object is.
    g_signal_connect(vista_, "load-failed-with-tls-errors",
                     G_CALLBACK(+[](WebKitWebView*, gchar* endereco, GTlsCertificate*, GTlsCertificateFlags erros,
                                    gpointer dados) -> gboolean {
                         // The flags' number is part of the kind: BAD_IDENTITY (2) with EXPIRED
                         // (8) logs under "tls-certificado-10", apart from EXPIRED alone.
                         auto* eu = static_cast<WebviewGtk*>(dados);
                         // One line per view and set of reasons: the page decides how often it loads.
                         eu->recusar("tls-certificado-" + std::to_string(static_cast<unsigned>(erros)),
                                     "[miru][casca] certificado TLS recusado na webview " + eu->rotulo() + ": " +
                                         motivos_do_certificado(erros) + " (" +
                                         webview::endereco_no_log(endereco ? endereco : "") + ")");
                         return FALSE;  // WebKit's own error page stays
                     }),
                     this);
    // This signal reports failed loads of every sort, so the domain is checked before the code,
    // which means something only within its domain.
    g_signal_connect(vista_, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* endereco, GError* falha,
                                    gpointer dados) -> gboolean {
                         // A refused certificate was told above; only the handshake's own failures here.
                         if (!falha || falha->domain != G_TLS_ERROR || falha->code == G_TLS_ERROR_BAD_CERTIFICATE)
                             return FALSE;
                         auto* eu = static_cast<WebviewGtk*>(dados);
                         // One fixed kind: a view's handshake failures share a single limit,
                         // whatever their reason.
                         eu->recusar("tls-conexao", "[miru][casca] conexao TLS recusada na webview " + eu->rotulo() +
                                                        ": " + motivo_do_aperto(falha) + " (" +
                                                        webview::endereco_no_log(endereco ? endereco : "") + ")");
                         return FALSE;
                     }),
                     this);
}

}  // namespace miru::plataforma::gtk
