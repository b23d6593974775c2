/*
 * Turns the command line into an Opcoes value and builds the two texts the program prints, the
 * help and the address lines. ler_opcoes walks the arguments once from left to right, taking a
 * value either from after "=" or from the next argument, and passes the port through ler_porta.
 * Bad input comes back as an error in the Resultado, so printing and exit codes are left to the
 * caller. The address text is built from a port number alone, so it needs the port really in use.
 */
#include "backend-dev/opcoes.h"

#include <charconv>

namespace miru::simulador {

namespace {

// Reads into a wider unsigned first, so that "70000" is seen as 70000 and refused instead of
// wrapping to 4464. "80x" stops short of `fim` and "-1" does not parse as unsigned, so both are
// refused too.
Resultado<std::uint16_t> ler_porta(const std::string& texto) {
    unsigned valor = 0;
    const auto* fim = texto.data() + texto.size();
    auto [ponteiro, erro_de_leitura] = std::from_chars(texto.data(), fim, valor);
    if (texto.empty() || erro_de_leitura != std::errc{} || ponteiro != fim || valor > 65535)
        return erro("--porta precisa de um numero de 0 a 65535, nao \"" + texto + "\"");
    return static_cast<std::uint16_t>(valor);
}

}  // namespace

// Stops at the first bad argument. A repeated option overwrites the earlier value, and help does
// not end the reading, so an unknown option after --help is still an error.
Resultado<Opcoes> ler_opcoes(const std::vector<std::string>& argumentos) {
    Opcoes opcoes;
    opcoes.pasta_whatsapp = MIRU_PASTA_WHATSAPP_PADRAO;
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        std::string nome = argumentos[i];
        std::optional<std::string> valor;
        // Only long names are split, and at the first "=": "--enderecos=a=b" gives the value
        // "a=b", while "-p=80" stays whole and ends as an unknown option.
        if (auto igual = nome.find('='); nome.starts_with("--") && igual != std::string::npos) {
            valor = nome.substr(igual + 1);
            nome = nome.substr(0, igual);
        }
        // Moves `i` past the value it takes, so the loop does not read that value as an option;
        // each branch may therefore call it only once. The next argument is taken as it is, even
        // when it starts with "--".
        auto proximo = [&]() -> Resultado<std::string> {
            if (valor) return *valor;
            if (i + 1 >= argumentos.size()) return erro(nome + " precisa de um valor");
            return argumentos[++i];
        };
        if (nome == "-h" || nome == "--help" || nome == "--ajuda") {
            opcoes.ajuda = true;
        } else if (nome == "-p" || nome == "--porta") {
            auto texto = proximo();
            if (!texto) return erro(texto.erro());
            auto porta = ler_porta(*texto);
            if (!porta) return erro(porta.erro());
            opcoes.porta = *porta;
        } else if (nome == "--whatsapp") {
            auto texto = proximo();
            if (!texto) return erro(texto.erro());
            opcoes.pasta_whatsapp = *texto;
        } else if (nome == "--atualizacoes") {
            auto texto = proximo();
            if (!texto) return erro(texto.erro());
            opcoes.pasta_de_atualizacoes = *texto;
        } else if (nome == "--enderecos") {
            auto texto = proximo();
            if (!texto) return erro(texto.erro());
            opcoes.arquivo_de_enderecos = *texto;
        } else if (nome == "--sem-recuperacao") {
            opcoes.recuperacao = false;
        } else {
            // Quotes the argument as typed, since `nome` may have lost its "=value" part.
            return erro("opcao desconhecida: " + argumentos[i] + " (veja --help)");
        }
    }
    return opcoes;
}

std::string texto_de_ajuda() {
    // The macro is joined to its neighbours as adjacent literals, so it must expand to a string
    // literal.
    return "Uso: miru-backend-dev [opcoes]\n"
           "\n"
           "Simulador local do backend do MIRU Cliente, em 127.0.0.1: login do host e da pagina,\n"
           "sessao (/v1/me), canal WebSocket (/v1/canal-cliente), endpoint de controle (/dev) e a\n"
           "pagina simulada do WhatsApp Web (/whatsapp/). Dados de demonstracao em memoria.\n"
           "\n"
           "  -p, --porta N        porta em 127.0.0.1 (0, o padrao: uma porta livre qualquer)\n"
           "      --whatsapp PASTA pasta da pagina simulada do WhatsApp Web\n"
           "                       (padrao: " MIRU_PASTA_WHATSAPP_PADRAO ")\n"
           "      --atualizacoes PASTA  publica em /atualizacoes/ o latest.json e os pacotes\n"
           "                       desta pasta (sem ela: \"sem atualizacao\", 204)\n"
           "      --enderecos ARQ  grava os enderecos (linhas NOME=valor) em ARQ quando ja ouve\n"
           "      --sem-recuperacao  GET /v1/auth/recuperar responde {\"ligada\":false}\n"
           "  -h, --help           esta ajuda\n"
           "\n"
           "Ao iniciar, imprime na saida padrao os enderecos como linhas NOME=valor e exemplos em\n"
           "linhas de comentario (#). Termina com Ctrl-C (SIGINT) ou SIGTERM.\n"
           "Detalhes: tools/backend-dev/README.md\n";
}

// The example commands carry the real control address and can be pasted as they are, except that
// COMANDO_ID must be replaced. They start with "#" so that a shell sourcing the text skips them.
std::string texto_dos_enderecos(std::uint16_t porta) {
    const auto e = enderecos_na_porta(porta);
    return "MIRU_BACKEND_PORTA=" + std::to_string(porta) + "\n" +
           "MIRU_CLIENTE_API_URL=" + e.api + "\n" +
           "MIRU_CLIENTE_CANAL_URL=" + e.canal + "\n" +
           "MIRU_CLIENTE_URL=" + e.whatsapp + "\n" +
           "MIRU_BACKEND_CONTROLE=" + e.controle + "\n" +
           "MIRU_CLIENTE_DOWNLOAD_URL=" + e.download + "\n" +
           "# entrar: vera@aurora.demo, senha miru-demo-2025 (outras pessoas no README)\n"
           "# comando: curl -s -H 'content-type: application/json' -d '{\"contaId\":\"conta-norte-1\","
           "\"metodo\":\"abrirSessao\"}' " + e.controle + "/comandos\n" +
           "# resposta: curl -s '" + e.controle + "/comandos/COMANDO_ID?esperar=5000'\n" +
           "# mensagens do cliente: curl -s '" + e.controle + "/mensagens?desde=0'\n";
}

}  // namespace miru::simulador
