/*
 * Checks how the client's settings are read from environment variables: the general reading rule,
 * the defaults, and the stricter rules for the WhatsApp address and the proxy. Each test sets or
 * removes variables through the helper object and then calls the readers, which look at the
 * environment at each call. The exception is the secrets: once put away, they come from memory and
 * are gone from the environment that child processes inherit. That state is shared by the whole
 * process, so the test that sets it must also undo it.
 */
#include "servicos/ambiente.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "apoio/apoio.h"

namespace miru {
namespace {

using teste::Ambiente;

struct CasoDeLeitura {
    const char* nome;
    // Unset and empty are separate inputs, although the general rule reads both as no value.
    std::optional<std::string> valor;  // nullopt: unset
    std::optional<std::string> esperado;
};

// Trimming follows Unicode white space, not just ASCII, and a value with nothing left counts as
// unset. Invalid UTF-8 discards the whole value, not only the bad bytes: "abc\xff" does not become
// "abc". Overlong forms and encoded surrogates count as invalid too.
TEST(Ambiente, RegraGeralDeLeitura) {
    const CasoDeLeitura casos[] = {
        {"nao definida", std::nullopt, std::nullopt},
        {"vazia", "", std::nullopt},
        {"so espacos", "   \t\n", std::nullopt},
        {"espaco unicode (NBSP, ideografico)", "\u00a0\u3000", std::nullopt},
        {"aparada dos dois lados", "  abc \u2003", "abc"},
        {"espaco interno mantido", " a b ", "a b"},
        {"UTF-8 invalido", "abc\xff", std::nullopt},
        {"sobrelongo", "\xc0\xaf", std::nullopt},
        {"surrogate codificado", "\xed\xa0\x80", std::nullopt},
        {"multibyte valido", "\u00e7\u00e3o", "\u00e7\u00e3o"},
    };
    for (const auto& caso : casos) {
        Ambiente ambiente;
        if (caso.valor) ambiente.definir("MIRU_TESTE_VAR", *caso.valor);
        else ambiente.remover("MIRU_TESTE_VAR");
        // The local object and the namespace share a name. Before "::" the language looks up only
        // namespaces, types and templates, so this calls the reader and not the helper.
        EXPECT_EQ(ambiente::ler("MIRU_TESTE_VAR"), caso.esperado) << caso.nome;
    }
}

TEST(Ambiente, PadroesQuandoNaoDefinidas) {
    Ambiente ambiente;
    // Variables already set on the machine running the tests would hide the defaults, so they are
    // removed first, the computer's name included.
    for (const char* nome : {"MIRU_CLIENTE_TOKEN", "MIRU_CLIENTE_API_URL", "MIRU_CLIENTE_CANAL_URL",
                             "MIRU_CLIENTE_DOWNLOAD_URL", "MIRU_CLIENTE_URL", "MIRU_CLIENTE_PROXY",
                             "COMPUTERNAME"})
        ambiente.remover(nome);
    EXPECT_EQ(ambiente::token(), std::nullopt);
    EXPECT_EQ(ambiente::endereco_api(), ambiente::kApiPadrao);
    EXPECT_EQ(ambiente::endereco_canal(), ambiente::kCanalPadrao);
    EXPECT_EQ(ambiente::endereco_manifesto(), std::string(ambiente::kDownloadPadrao) + "/latest.json");
    // This reader can fail, unlike those for the other addresses, hence the dereference.
    EXPECT_EQ(*ambiente::endereco_whatsapp(), ambiente::kWhatsappPadrao);
    EXPECT_EQ(ambiente::nome_do_computador(), "Maquina da vendedora");
    EXPECT_EQ(ambiente::proxy(), std::nullopt);
}

TEST(Ambiente, LidaNoMomentoDoUsoSemCache) {
    Ambiente ambiente;
    ambiente.definir("MIRU_CLIENTE_API_URL", "http://um");
    EXPECT_EQ(ambiente::endereco_api(), "http://um");
    ambiente.definir("MIRU_CLIENTE_API_URL", " http://dois ");
    EXPECT_EQ(ambiente::endereco_api(), "http://dois");
}

TEST(Ambiente, EnderecoDoManifestoSemBarraFinal) {
    Ambiente ambiente;
    ambiente.definir("MIRU_CLIENTE_DOWNLOAD_URL", " https://baixar.exemplo//  ");
    EXPECT_EQ(ambiente::endereco_manifesto(), "https://baixar.exemplo/latest.json");
}

// What the account webviews load: an address the URL parser reads as https, or as http to a
// localhost name; the text judged is the text loaded.
TEST(Ambiente, EnderecoDoWhatsapp) {
    const std::string padrao = ambiente::kWhatsappPadrao;
    // There are three outcomes: the address, the default, or a failure. This text marks the
    // failure in the table, so that a malformed address is not confused with one that is merely
    // refused and replaced by the default.
    const std::string invalido = "(invalido)";
    const std::pair<const char*, std::string> casos[] = {
        {"https://web.exemplo/", "https://web.exemplo/"},
        {"http://localhost:3000/x", "http://localhost:3000/x"},
        {"http://app.localhost/", "http://app.localhost/"},
        {"http://localhost", "http://localhost"},
        {"http://localhost?x=1", "http://localhost?x=1"},
        {"http://a.localhost#y", "http://a.localhost#y"},
        // taken as written, not trimmed: a space before the scheme selects the default
        {" https://web.exemplo/", padrao},
        {"\thttp://localhost/", padrao},
        {"https://web.exemplo/  ", "https://web.exemplo/%20%C2%A0"},
        {"", padrao},
        // spaces and the like outside the host are escaped as a browser would
        {"https://web.exemplo/a b?q=c d#e f", "https://web.exemplo/a%20b?q=c%20d#e%20f"},
        {"https://web.exemplo/ç", "https://web.exemplo/%C3%A7"},
        {"http://localhost/{x}|\"^`", "http://localhost/%7Bx%7D%7C%22%5E%60"},
        // the host is the parser's, not the text before the first "/"
        {"http://evil.com\\.localhost/", invalido},
        {"http://localhost@evil.com/", padrao},
        {"http://evil.com#.localhost", padrao},
        {"http://evil.com?.localhost", padrao},
        {"http://evil.com:80.localhost/", invalido},
        {"http://ev il.localhost/", invalido},
        {"http://%6cocalhost/", invalido},
        {"http://evil.com\n.localhost/", invalido},
        {"http://127.0.0.1/", padrao},
        {"http://LOCALHOST/", padrao},
        {"http://exemplo.com/", padrao},
        {"http://localhost.exemplo.com/", padrao},
        {"HTTPS://web.exemplo/", padrao},
        {"ftp://localhost/", padrao},
        {"javascript:alert(1)", padrao},
        {"https://", invalido},
        {"https:///caminho", invalido},
        {"web.exemplo/", padrao},
    };
    for (const auto& [valor, esperado] : casos) {
        auto r = ambiente::url_do_whatsapp(std::string(valor));
        // Folds a failed result into the marker, so that one comparison covers all three outcomes.
        EXPECT_EQ(r ? *r : invalido, esperado) << valor;
    }
    Ambiente ambiente;
    // The same rules through the real variable: invalid UTF-8 selects the default and is not
    // reported as a failure.
    ambiente.definir("MIRU_CLIENTE_URL", "https://web.exemplo/\xff");
    EXPECT_EQ(*ambiente::endereco_whatsapp(), padrao);
    ambiente.definir("MIRU_CLIENTE_URL", "  \t");
    EXPECT_EQ(*ambiente::endereco_whatsapp(), padrao);
    // Here the general trimming does not apply: one leading space is enough to select the default,
    // while the same address without it, set next, is accepted.
    ambiente.definir("MIRU_CLIENTE_URL", " http://localhost:9/wa/");
    EXPECT_EQ(*ambiente::endereco_whatsapp(), padrao);
    ambiente.definir("MIRU_CLIENTE_URL", "http://localhost:9/wa/");
    EXPECT_EQ(*ambiente::endereco_whatsapp(), "http://localhost:9/wa/");
}

// The server and the credentials follow different rules. The server is trimmed, and refused if a
// space remains inside; the user name and password are taken exactly as written. Credentials need
// a user name that is not empty and a password that is set, though it may be empty. Without a
// server they are ignored.
TEST(Ambiente, Proxy) {
    struct Caso {
        const char* nome;
        std::optional<std::string> proxy, usuario, senha;
        std::optional<std::string> servidor_esperado;
        std::optional<std::pair<std::string, std::string>> credenciais_esperadas;
    };
    const Caso casos[] = {
        {"sem proxy", std::nullopt, "u", "s", std::nullopt, std::nullopt},
        {"usuario sem proxy e ignorado", "", "u", "s", std::nullopt, std::nullopt},
        {"proxy aparado", " http://p:8080 ", std::nullopt, std::nullopt, "http://p:8080", std::nullopt},
        {"espaco interno: sem proxy", "http://p :8080", "u", "s", std::nullopt, std::nullopt},
        {"usuario vazio: sem credenciais", "http://p:8080", "", "s", "http://p:8080", std::nullopt},
        {"sem senha: sem credenciais", "http://p:8080", "u", std::nullopt, "http://p:8080", std::nullopt},
        {"senha vazia vale", "http://p:8080", "u", "", "http://p:8080", std::pair<std::string, std::string>{"u", ""}},
        {"credenciais nao aparadas", "http://p:8080", " u ", " s ", "http://p:8080",
         std::pair<std::string, std::string>{" u ", " s "}},
    };
    for (const auto& caso : casos) {
        Ambiente ambiente;
        const std::pair<const char*, const std::optional<std::string>*> vars[] = {
            {"MIRU_CLIENTE_PROXY", &caso.proxy},
            {"MIRU_CLIENTE_PROXY_USUARIO", &caso.usuario},
            {"MIRU_CLIENTE_PROXY_SENHA", &caso.senha}};
        for (const auto& [nome, valor] : vars) {
            // The first star reaches the optional and the second its text. A case without a value
            // must remove the variable, or one already present in the environment would take part.
            if (*valor) ambiente.definir(nome, **valor);
            else ambiente.remover(nome);
        }
        auto proxy = ambiente::proxy();
        // Presence is compared first and ends the test on a mismatch, because the lines below
        // dereference both sides.
        ASSERT_EQ(proxy.has_value(), caso.servidor_esperado.has_value()) << caso.nome;
        if (!proxy) continue;
        EXPECT_EQ(proxy->servidor, *caso.servidor_esperado) << caso.nome;
        ASSERT_EQ(proxy->credenciais.has_value(), caso.credenciais_esperadas.has_value()) << caso.nome;
        if (proxy->credenciais) {
            EXPECT_EQ(proxy->credenciais->usuario, caso.credenciais_esperadas->first) << caso.nome;
            EXPECT_EQ(proxy->credenciais->senha, caso.credenciais_esperadas->second) << caso.nome;
        }
    }
}

// What a child of the client is born with: the shell's own listing of its environment.
std::string ambiente_de_um_filho() {
#ifdef _WIN32
    FILE* filho = _popen("set", "r");
#else
    FILE* filho = popen("env", "r");
#endif
    std::string saida;
    // A failed start gives an empty listing. The caller must first find a known value in a
    // listing, otherwise a search for absent secrets would succeed on nothing.
    if (!filho) return saida;
    // The listing may be longer than one piece, so pieces are appended until a read returns zero
    // bytes; the last one is usually shorter.
    char pedaco[4096];
    while (const std::size_t n = std::fread(pedaco, 1, sizeof pedaco, filho)) saida.append(pedaco, n);
#ifdef _WIN32
    _pclose(filho);
#else
    // Closing also waits for the child to end, so none is left behind.
    pclose(filho);
#endif
    return saida;
}

// Once put away, the secrets are read from the process's memory only: no child gets them, and
// a variable set again afterwards (by a library, a plug-in) is not taken for them.
TEST(Ambiente, SegredosGuardadosNaoChegamAosFilhos) {
    Ambiente ambiente;
    // The outer spaces are there to show that the token is still trimmed when it comes from
    // memory. The empty password must survive as empty, as a missing one would leave the proxy
    // without credentials.
    ambiente.definir("MIRU_CLIENTE_TOKEN", " tk-segredo ")
        .definir("MIRU_CLIENTE_PROXY", "http://p:3128")
        .definir("MIRU_CLIENTE_PROXY_USUARIO", "usuario-segredo")
        .definir("MIRU_CLIENTE_PROXY_SENHA", "")
        .definir("MIRU_CLIENTE_URL", "https://fica.example/");
    // The control for the searches below: before the secrets are put away a child does see the
    // token, so its later absence means something.
    ASSERT_NE(ambiente_de_um_filho().find("tk-segredo"), std::string::npos) << "the child lists its environment";
    ambiente::guardar_segredos();
    // A destructor gives the secrets back even when an assertion leaves the test early. Otherwise
    // later tests in this process would read these stored values instead of the variables they
    // set. Being declared after the environment helper, it is destroyed before it.
    struct Devolver {
        ~Devolver() { ambiente::devolver_segredos(); }
    } devolver;

    const std::string filho = ambiente_de_um_filho();
    // Names are searched as well as values. For the password only the name can be, because its
    // value is empty.
    for (const char* segredo : {"MIRU_CLIENTE_TOKEN", "MIRU_CLIENTE_PROXY_USUARIO", "MIRU_CLIENTE_PROXY_SENHA",
                                "tk-segredo", "usuario-segredo"})
        EXPECT_EQ(filho.find(segredo), std::string::npos) << segredo << " reached a child:\n" << filho;
    EXPECT_NE(filho.find("fica.example"), std::string::npos) << "other settings stay";

    EXPECT_EQ(ambiente::token(), "tk-segredo");
    // The server address and the stored credentials must still come together in one result after
    // the credentials have left the environment.
    const auto proxy = ambiente::proxy();
    ASSERT_TRUE(proxy && proxy->credenciais);
    EXPECT_EQ(proxy->credenciais->usuario, "usuario-segredo");
    EXPECT_EQ(proxy->credenciais->senha, "");

    // A new value in the environment does not replace the stored one.
    ambiente.definir("MIRU_CLIENTE_TOKEN", "plantado");
    EXPECT_EQ(ambiente::token(), "tk-segredo");
}

}  // namespace
}  // namespace miru
