#include "verificador/opcoes.h"

#include "verificador/texto.h"

namespace miru::verificador {

Resultado<OpcoesDaLinha> ler_opcoes(const std::vector<std::string>& argumentos, const std::filesystem::path& ao_lado) {
    OpcoesDaLinha opcoes;
    opcoes.roteiro.cliente = ao_lado;
    opcoes.roteiro.relatorio = "miru-verificador-relatorio.txt";
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        const std::string& nome = argumentos[i];
        auto valor = [&]() -> Resultado<std::string> {
            if (i + 1 >= argumentos.size() || argumentos[i + 1].empty()) return erro(nome + " precisa de um valor");
            return argumentos[++i];
        };
        if (nome == "-h" || nome == "--ajuda" || nome == "--help") {
            opcoes.ajuda = true;
        } else if (nome == "--cliente" || nome == "--relatorio") {
            auto texto = valor();
            if (!texto) return erro(texto.erro());
            (nome == "--cliente" ? opcoes.roteiro.cliente : opcoes.roteiro.relatorio) = caminho(*texto);
        } else if (nome == "--manter") {
            opcoes.roteiro.manter = true;
        } else {
            return erro("opcao desconhecida: " + nome + " (veja --ajuda)");
        }
    }
    return opcoes;
}

std::string texto_de_ajuda() {
    return "uso: miru-verificador [--cliente CAMINHO] [--relatorio ARQUIVO] [--manter]\n"
           "\n"
           "Inicia o backend simulado e a pagina simulada do WhatsApp, abre o cliente contra eles com\n"
           "uma pasta de dados nova e percorre a lista de verificacao: uma linha por item (ok ou FALHA\n"
           "com o motivo) e o relatorio em ARQUIVO. Sai com 0 so quando todos passam.\n"
           "Nao mexa no mouse nem no teclado enquanto ele roda: ele clica e digita na janela do cliente.\n"
           "\n"
           "  --cliente CAMINHO    o cliente a verificar (padrao: o miru-cliente ao lado deste programa)\n"
           "  --relatorio ARQUIVO  onde gravar o relatorio (padrao: miru-verificador-relatorio.txt aqui)\n"
           "  --manter             guarda a pasta da execucao (logs, dados do cliente) mesmo sem falhas\n";
}

}  // namespace miru::verificador
