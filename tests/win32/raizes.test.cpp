// TLS on Windows trusts the system's "ROOT" store (no SSL_CERT_FILE): a local server whose CA is
// put into the store is accepted; a CA outside it, a wrong name and an expired certificate are
// refused. The store is the machine state of the test prefix, so this runs only there.
#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

// Asio first: it brings winsock2.h, which must come before windows.h.
#include "apoio/apoio.h"
#include "apoio_rede/rede_de_teste.h"
#include "auth/https.h"
#include "comum/runtime.h"
#include "plataforma/variaveis.h"

#include <windows.h>
#include <wincrypt.h>

namespace miru::plataforma::win32 {
namespace {

// Adds a PEM certificate to the machine's "Root" store for the life of the object, the way an
// administrator deploys a company CA (the user's own store would ask the user on Windows, and Wine
// keeps what is added there in that one handle).
class NaLojaRoot {
public:
    explicit NaLojaRoot(const std::string& pem) {
        BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        X509* certificado = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        unsigned char* der = nullptr;
        const int tamanho = certificado ? i2d_X509(certificado, &der) : 0;
        X509_free(certificado);
        loja_ = CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
        if (loja_ && tamanho > 0)
            CertAddEncodedCertificateToStore(loja_, X509_ASN_ENCODING, der, static_cast<DWORD>(tamanho),
                                             CERT_STORE_ADD_REPLACE_EXISTING, &contexto_);
        // A registry store is written out when closed or committed; the client opens its own.
        if (contexto_) CertControlStore(loja_, 0, CERT_STORE_CTRL_COMMIT, nullptr);
        OPENSSL_free(der);
    }
    ~NaLojaRoot() {
        if (contexto_) CertDeleteCertificateFromStore(contexto_);  // frees the context too
        if (loja_) CertCloseStore(loja_, 0);
    }
    bool ok() const { return contexto_ != nullptr; }

private:
    HCERTSTORE loja_ = nullptr;
    PCCERT_CONTEXT contexto_ = nullptr;
};

class RaizesDoWindows : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ler_variavel("MIRU_WINE_PREFIXO_PROPRIO"))
            GTEST_SKIP() << "changes the ROOT store: only in the test prefix";
        ambiente.remover("SSL_CERT_FILE");
    }
    Resultado<auth::RespostaBackend> postar(const std::string& base) {
        return teste::esperar<Resultado<auth::RespostaBackend>>(
            runtime.contexto(), [=] { return auth::postar_json(base, "/v1/auth/login", "{}", std::chrono::seconds(10)); });
    }

    teste::Ambiente ambiente;
    RuntimeAssincrono runtime{2};
};

teste::ServidorDeTeste::Tratador ok() {
    return [](const teste::PedidoRecebido&) { return teste::resposta_http(200, R"({"ok":1})"); };
}

TEST_F(RaizesDoWindows, CaNaLojaAceitaOutrasRecusadas) {
    teste::AutoridadeDeTeste ca("MIRU CA de teste do Windows"), fora("CA fora da loja");
    NaLojaRoot na_loja(ca.certificado_pem());
    ASSERT_TRUE(na_loja.ok());

    for (const char* host : {"localhost", "127.0.0.1"}) {
        teste::ServidorDeTeste servidor(ok(), ca.emitir({"localhost"}, {"127.0.0.1"}));
        auto r = postar(servidor.base(host));
        ASSERT_TRUE(r.ok()) << host << ": " << r.erro();
        EXPECT_EQ(r->codigoHttp, 200);
    }

    struct Caso {
        const char* nome;
        teste::CertificadoEmitido certificado;
        std::string trecho;
    };
    const Caso casos[] = {
        {"CA fora da loja", fora.emitir({"localhost"}), "unable to get local issuer certificate"},
        {"nome errado", ca.emitir({"outro.exemplo"}, {}), "hostname mismatch"},
        {"expirado", ca.emitir({"localhost"}, {}, std::chrono::hours(-48), std::chrono::hours(-24)),
         "certificate has expired"},
    };
    for (const auto& caso : casos) {
        teste::ServidorDeTeste servidor(ok(), caso.certificado);
        auto r = postar(servidor.base("localhost"));
        ASSERT_FALSE(r.ok()) << caso.nome;
        EXPECT_NE(r.erro().find(caso.trecho), std::string::npos) << caso.nome << ": " << r.erro();
        EXPECT_TRUE(servidor.pedidos().empty()) << caso.nome;
    }
}

}  // namespace
}  // namespace miru::plataforma::win32
