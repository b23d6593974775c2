// The simulated WhatsApp Web page served as static files, and nothing outside its folder.
#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "apoio/simulador.h"

namespace miru::teste {
namespace {

using Whatsapp = Simulador;

TEST_F(Whatsapp, ServeAPaginaSimulada) {
    auto http = cliente();
    const auto pasta = raiz_do_repositorio() / "tools" / "whatsapp-simulado";
    struct Caso {
        const char* alvo;
        const char* arquivo;
        const char* tipo;
    };
    const Caso casos[] = {
        {"/whatsapp/", "index.html", "text/html; charset=utf-8"},
        {"/whatsapp/?inicio=qr&numero=5511987650001", "index.html", "text/html; charset=utf-8"},
        {"/whatsapp/simulado.js", "simulado.js", "text/javascript; charset=utf-8"},
        {"/whatsapp/./estilo.css", "estilo.css", "text/css; charset=utf-8"},
    };
    // The targets also show that a query string does not change which file is chosen and that a
    // "./" segment is resolved. Bodies are compared with the files on disk, so editing the page
    // needs no change here.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.alvo);
        auto resposta = http.get(caso.alvo);
        ASSERT_EQ(resposta.status, 200u);
        EXPECT_EQ(resposta.cabecalho("content-type"), caso.tipo);
        EXPECT_EQ(resposta.corpo, ler(pasta / caso.arquivo));
    }
    // Without the final slash a browser would resolve the page's relative links against "/"
    // instead of "/whatsapp/", hence the redirect.
    auto sem_barra = http.get("/whatsapp");
    EXPECT_EQ(sem_barra.status, 301u);
    EXPECT_EQ(sem_barra.cabecalho("location"), "/whatsapp/");

    // HEAD must announce the size of the full file while sending no body.
    auto cabeca = http.pedir("HEAD", "/whatsapp/simulado.js");
    EXPECT_EQ(cabeca.status, 200u);
    EXPECT_EQ(cabeca.cabecalho("content-length"), std::to_string(ler(pasta / "simulado.js").size()));
    EXPECT_TRUE(cabeca.corpo.empty());
}

// Bases are built in declaration order, so holding the folder in a base listed before Simulador
// makes it exist when configuracao(fora) runs, and keeps it alive until Simulador is destroyed. As
// a plain member of the fixture it would be built too late.
struct ComPasta {
    PastaTemporaria fora;
};

// A folder of its own, with a secret beside it and a link that leads out.
class WhatsappIsolado : protected ComPasta, public Simulador {
protected:
    WhatsappIsolado() : Simulador(configuracao(fora)) {}
    // Static because it runs while the Simulador base is still waiting for its argument.
    static simulador::ConfiguracaoDoBackend configuracao(const PastaTemporaria& fora) {
        escrever(fora / "segredo.txt", "segredo");
        escrever(fora / "pagina" / "index.html", "<p>pagina</p>");
        escrever(fora / "pagina" / "sub" / "a.txt", "a");
        std::filesystem::create_symlink(fora / "segredo.txt", fora / "pagina" / "atalho.txt");
        simulador::ConfiguracaoDoBackend c;
        c.pasta_whatsapp = fora / "pagina";
        return c;
    }
};

TEST_F(WhatsappIsolado, NadaForaDaPasta) {
    auto http = cliente();
    // These two reads prove the folder is being served, so the 404s below cannot come from a wrong
    // path in the configuration.
    EXPECT_EQ(http.get("/whatsapp/").corpo, "<p>pagina</p>");
    EXPECT_EQ(http.get("/whatsapp/sub/a.txt").corpo, "a");
    // Percent-encoding hides the same steps: %2e is a dot, %2f a slash and %5c a backslash. The
    // rest are a link leading out, a NUL byte, an invalid escape, a missing file and a folder with
    // no index.
    for (const char* alvo : {"/whatsapp/../segredo.txt", "/whatsapp/%2e%2e/segredo.txt", "/whatsapp/sub/..%2f..%2fsegredo.txt",
                             "/whatsapp/sub%2f..%2f..%2fsegredo.txt", "/whatsapp/..%5csegredo.txt", "/whatsapp/atalho.txt",
                             "/whatsapp/a%00.txt", "/whatsapp/%zz", "/whatsapp/nao-existe.js", "/whatsapp/sub"}) {
        SCOPED_TRACE(alvo);
        auto resposta = http.get(alvo);
        EXPECT_EQ(resposta.status, 404u);
        // The word is both the content of the outside file and part of its name, so the error body
        // may not echo such a target either.
        EXPECT_EQ(resposta.corpo.find("segredo"), std::string::npos);
    }
}

}  // namespace
}  // namespace miru::teste
