// Notification bodies reach a server that reads markup: what a customer wrote stays text.
#include "comum/marcacao.h"

#include <gtest/gtest.h>

namespace miru {
namespace {

TEST(Marcacao, TextoFicaTexto) {
    const std::pair<std::string, std::string> casos[] = {
        {"Oi, tem em azul?", "Oi, tem em azul?"},
        {"Arroz & feijao", "Arroz &amp; feijao"},
        {"<a href=\"https://golpe.exemplo/\">pague aqui</a>",
         "&lt;a href=&quot;https://golpe.exemplo/&quot;&gt;pague aqui&lt;/a&gt;"},
        {"<b>negrito</b> <img src='x'>", "&lt;b&gt;negrito&lt;/b&gt; &lt;img src=&apos;x&apos;&gt;"},
        {"ja escapado: &amp;", "ja escapado: &amp;amp;"},
        {"acao \xc3\xa7\xc3\xa3o \xf0\x9f\x98\x80", "acao \xc3\xa7\xc3\xa3o \xf0\x9f\x98\x80"},
        {"", ""},
    };
    for (const auto& [entrada, esperada] : casos) EXPECT_EQ(escapar_marcacao(entrada), esperada) << entrada;
}

}  // namespace
}  // namespace miru
