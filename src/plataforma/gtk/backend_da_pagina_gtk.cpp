// The page's way to the backend: one libsoup session with a cookie jar on disk, because WebKit
// keeps no cookies for the app's own scheme and the backend's refresh cookie must survive restarts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include <libsoup/soup.h>

#include "comum/log.h"
#include "plataforma/gtk/plataforma_gtk.h"
#include "plataforma/variaveis.h"
#include "rede/piso_tls.h"

namespace miru::plataforma::gtk {

namespace {

// An I/O pause this long ends the request as unreachable.
constexpr guint kPrazoSemResposta = 30;

// The jar file is created, or narrowed, to the user's read and write only, before SQLite opens
// it (SQLite gives its journal the mode of the database file).
bool preparar_jarro(const std::filesystem::path& arquivo) {
    std::error_code ec;
    std::filesystem::create_directories(arquivo.parent_path(), ec);
    const int fd = ::open(arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

struct Envio {
    Envio(SoupMessage* m, Plataforma::Responder r) : mensagem(m), responder(std::move(r)) {}
    ~Envio() { g_object_unref(cancelar); }
    Envio(const Envio&) = delete;
    Envio& operator=(const Envio&) = delete;

    SoupMessage* mensagem;
    Plataforma::Responder responder;
    GCancellable* cancelar = g_cancellable_new();
    std::string recusa;  // why the connection was refused after its handshake
};

// The floor the host's own OpenSSL connections keep (TLS 1.2+, no weak key in the chain),
// judged once the handshake is over and before any byte of the request is sent.
std::optional<std::string> abaixo_do_piso(GTlsConnection* conexao) {
    const GTlsProtocolVersion versao = g_tls_connection_get_protocol_version(conexao);
    if (versao != G_TLS_PROTOCOL_VERSION_TLS_1_2 && versao != G_TLS_PROTOCOL_VERSION_TLS_1_3)
        return "o servidor so fala uma versao antiga do TLS (antes da 1.2)";
    for (GTlsCertificate* c = g_tls_connection_get_peer_certificate(conexao); c; c = g_tls_certificate_get_issuer(c)) {
        GByteArray* der = nullptr;
        g_object_get(c, "certificate", &der, nullptr);
        if (!der) return "certificado do servidor ilegivel";
        auto aceitavel = rede::chave_do_certificado_aceitavel({der->data, der->len});
        g_byte_array_unref(der);
        if (!aceitavel) return aceitavel.erro();
    }
    return std::nullopt;
}

void ao_evento_de_rede(SoupMessage*, GSocketClientEvent evento, GIOStream* conexao, gpointer dados) {
    auto* envio = static_cast<Envio*>(dados);
    if (evento != G_SOCKET_CLIENT_TLS_HANDSHAKED || !G_IS_TLS_CONNECTION(conexao)) return;
    if (auto recusa = abaixo_do_piso(G_TLS_CONNECTION(conexao))) {
        envio->recusa = "TLS recusado: " + *recusa;
        g_cancellable_cancel(envio->cancelar);
    }
}

void ao_concluir(GObject* origem, GAsyncResult* resultado, gpointer dados) {
    std::unique_ptr<Envio> envio(static_cast<Envio*>(dados));
    GError* falha = nullptr;
    GBytes* corpo = soup_session_send_and_read_finish(SOUP_SESSION(origem), resultado, &falha);
    g_signal_handlers_disconnect_by_data(envio->mensagem, envio.get());
    if (corpo == nullptr) {
        std::string texto = !envio->recusa.empty() ? envio->recusa : falha ? falha->message : "falha desconhecida";
        g_clear_error(&falha);
        g_object_unref(envio->mensagem);
        envio->responder(erro(std::move(texto)));
        return;
    }
    RespostaDePagina resposta;
    resposta.status = static_cast<int>(soup_message_get_status(envio->mensagem));
    soup_message_headers_foreach(
        soup_message_get_response_headers(envio->mensagem),
        [](const char* nome, const char* valor, gpointer r) {
            static_cast<RespostaDePagina*>(r)->cabecalhos.emplace_back(nome, valor);
        },
        &resposta);
    gsize tamanho = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(corpo, &tamanho));
    resposta.corpo.assign(bytes ? bytes : "", tamanho);
    g_bytes_unref(corpo);
    g_object_unref(envio->mensagem);
    envio->responder(std::move(resposta));
}

}  // namespace

SoupSession* PlataformaGtk::sessao_do_backend() {
    if (sessao_do_backend_) return sessao_do_backend_;
    const auto base = pasta_de_dados(id_do_app_).value_or(pasta_temporaria() / id_do_app_);
    const auto arquivo = base / "app" / "cookies-do-backend.sqlite";
    sessao_do_backend_ = soup_session_new_with_options("timeout", kPrazoSemResposta, nullptr);
    // SSL_CERT_FILE replaces the trust here as it does for the host's own connections.
    if (auto raizes = ler_variavel("SSL_CERT_FILE"); raizes && !raizes->empty()) {
        GError* falha = nullptr;
        if (GTlsDatabase* base = g_tls_file_database_new(raizes->c_str(), &falha)) {
            soup_session_set_tls_database(sessao_do_backend_, base);
            g_object_unref(base);
        } else {
            registrar("[miru] SSL_CERT_FILE ilegivel para as requisicoes da pagina: " +
                      std::string(falha ? falha->message : "?"));
            g_clear_error(&falha);
        }
    }
    if (preparar_jarro(arquivo)) {
        SoupCookieJar* jarro = soup_cookie_jar_db_new(arquivo.c_str(), FALSE);
        soup_session_add_feature(sessao_do_backend_, SOUP_SESSION_FEATURE(jarro));
        g_object_unref(jarro);
    } else {
        // Without a file the session still works; the page signs in again after a restart.
        registrar("[miru] cookies do backend sem arquivo: " + arquivo.string());
        soup_session_add_feature_by_type(sessao_do_backend_, SOUP_TYPE_COOKIE_JAR);
    }
    return sessao_do_backend_;
}

void PlataformaGtk::encaminhar_ao_backend(const std::string& endereco, const PedidoDePagina& pedido,
                                          Responder responder) {
    SoupMessage* mensagem = soup_message_new(pedido.metodo.c_str(), endereco.c_str());
    if (mensagem == nullptr) {
        responder(erro("endereco invalido para o backend: " + endereco));
        return;
    }
    // The jar answers for the backend as the first party: the page's requests are its own.
    GUri* uri = soup_message_get_uri(mensagem);
    soup_message_set_first_party(mensagem, uri);
    soup_message_set_site_for_cookies(mensagem, uri);
    SoupMessageHeaders* cabecalhos = soup_message_get_request_headers(mensagem);
    for (const auto& [nome, valor] : pedido.cabecalhos)
        soup_message_headers_append(cabecalhos, nome.c_str(), valor.c_str());
    if (!pedido.corpo.empty()) {
        GBytes* corpo = g_bytes_new(pedido.corpo.data(), pedido.corpo.size());
        soup_message_set_request_body_from_bytes(mensagem, nullptr, corpo);  // keeps Content-Type
        g_bytes_unref(corpo);
    }
    auto* envio = new Envio(mensagem, std::move(responder));
    g_signal_connect(mensagem, "network-event", G_CALLBACK(ao_evento_de_rede), envio);
    soup_session_send_and_read_async(sessao_do_backend(), mensagem, G_PRIORITY_DEFAULT, envio->cancelar, ao_concluir,
                                     envio);
}

Resultado<void> PlataformaGtk::apagar_cookies_do_backend(const std::string& /*endereco*/) {
    // The jar holds the page's backend cookies only: all of them go.
    SoupCookieJar* jarro = SOUP_COOKIE_JAR(soup_session_get_feature(sessao_do_backend(), SOUP_TYPE_COOKIE_JAR));
    if (jarro == nullptr) return erro("sem jarro de cookies");
    GSList* cookies = soup_cookie_jar_all_cookies(jarro);
    for (GSList* c = cookies; c != nullptr; c = c->next) soup_cookie_jar_delete_cookie(jarro, static_cast<SoupCookie*>(c->data));
    g_slist_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    return sucesso();
}

}  // namespace miru::plataforma::gtk
