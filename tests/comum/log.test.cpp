// Log lines: one line whatever a variable part holds, and no user information of an address.
#include "comum/log.h"

#include <gtest/gtest.h>

#include "apoio/captura_de_log.h"

namespace miru {
namespace {

TEST(Log, UmaLinhaSejaQualForOTexto) {
    const std::pair<std::string, std::string> casos[] = {
        {"[miru][casca] aba 5511", "[miru][casca] aba 5511"},
        {"aba x\n[miru][canal] token rejeitado", "aba x\\n[miru][canal] token rejeitado"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x1b[31mvermelho\x7f", "\\x1b[31mvermelho\\x7f"},
        {"nel\xc2\x85ls\xe2\x80\xa8ps\xe2\x80\xa9", "nel\\u0085ls\\u2028ps\\u2029"},
        {"acentos \xc3\xa7\xc3\xa3o e \xe2\x82\xac ficam", "acentos \xc3\xa7\xc3\xa3o e \xe2\x82\xac ficam"},
        {"barra \\ fica", "barra \\ fica"},
    };
    for (const auto& [entrada, esperada] : casos) EXPECT_EQ(escapar_linha(entrada), esperada) << entrada;

    // A forged line inside an account id stays inside the one line that carries it.
    teste::CapturaDeLog log;
    registrar("[miru] ExecuteScript sem webview da conta x\n[miru][canal] token rejeitado pelo backend; "
              "entre de novo ao reabrir o app\n; chamada ignorada");
    ASSERT_EQ(log.linhas().size(), 1u);
    EXPECT_FALSE(log.tem("[miru][canal] token rejeitado pelo backend; entre de novo ao reabrir o app"));
}

TEST(Log, EnderecosSemCredenciais) {
    const std::pair<std::string, std::string> casos[] = {
        {"falhou: endereco invalido: \"https://ana:segredo@dl.exemplo/latest.json\"",
         "falhou: endereco invalido: \"https://dl.exemplo/latest.json\""},
        {"https://ana@h:8443?x=1#y", "https://h:8443?x=1#y"},
        {"wss://a:b@c@h/v1 e http://u:p@outro", "wss://h/v1 e http://outro"},
        {"http://h/caminho@com-arroba", "http://h/caminho@com-arroba"},
        {"sem endereco: ana@exemplo", "sem endereco: ana@exemplo"},
        {"miru://app/index.html", "miru://app/index.html"},
    };
    for (const auto& [entrada, esperada] : casos) EXPECT_EQ(sem_credenciais(entrada), esperada) << entrada;

    teste::CapturaDeLog log;
    registrar("[miru][atualizacao] falhou: endereco invalido: \"https://ana:segredo@dl.exemplo/latest.json\"");
    EXPECT_EQ(log.linhas(), std::vector<std::string>{
                                "[miru][atualizacao] falhou: endereco invalido: \"https://dl.exemplo/latest.json\""});
}

}  // namespace
}  // namespace miru
