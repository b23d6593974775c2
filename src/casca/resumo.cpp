/*
 * Boils the tab registry down to one snapshot and words that snapshot for the window and the tray.
 * The registry is read in resumir alone; the text functions work from the Resumo or line they are
 * given, so the totals they show agree with the lines they were counted from.
 */
#include "casca/resumo.h"

#include "abas/nome.h"

#include <iterator>

namespace miru::casca {

namespace {
const char* rotulo(abas::EstadoAba estado) {
    switch (estado) {
        case abas::EstadoAba::conectando: return "Conectando";
        case abas::EstadoAba::pedindo_qr: return "Aguardando leitura do QR";
        case abas::EstadoAba::no_ar: return "No ar";
        case abas::EstadoAba::caiu: return "Fora do ar";
        case abas::EstadoAba::parou: return "A pagina parou";
    }
    // Reached by a value no case names, which then reads as a tab still connecting.
    return "Conectando";
}

std::string contagem(int n, const char* um, const char* varios) {
    return std::to_string(n) + " " + (n == 1 ? um : varios);
}
}  // namespace

Resumo resumir(const abas::RegistroAbas& registro) {
    Resumo resumo;
    std::size_t posicao = 0;
    for (const auto& id : registro.ordem) {
        auto it = registro.abas.find(id);
        // An id in the order without a tab is skipped before the position advances, so with a, x,
        // b and no tab for x, b is number 2.
        if (it == registro.abas.end()) continue;
        const abas::Aba& aba = it->second;
        resumo.linhas.push_back({id, abas::nome_para_mostrar(aba, ++posicao), aba.estado, aba.nao_lidas, aba.cor});
        resumo.nao_lidas += aba.nao_lidas;
        resumo.no_ar += aba.estado == abas::EstadoAba::no_ar;
    }
    return resumo;
}

std::string titulo_da_janela(const Resumo& resumo) {
    return resumo.nao_lidas > 0 ? "MIRU (" + std::to_string(resumo.nao_lidas) + ")" : "MIRU";
}

std::string dica_da_bandeja(const Resumo& resumo) {
    if (resumo.linhas.empty()) return "MIRU";
    const std::string lidas = resumo.nao_lidas == 0
                                  ? "nenhuma mensagem nao lida"
                                  : contagem(resumo.nao_lidas, "mensagem nao lida", "mensagens nao lidas");
    const int abertos = static_cast<int>(resumo.linhas.size());
    // The noun follows the open count, not the count on the air: "1 de 3 numeros no ar".
    return "MIRU — " + lidas + " · " + std::to_string(resumo.no_ar) + " de " +
           contagem(abertos, "numero no ar", "numeros no ar");
}

const char* marca_da_cor(int cor) {
    // In the palette's order (ui/src/abas/cores.ts).
    static constexpr const char* kMarcas[] = {"🔴", "🟠", "🟡", "🟢", "🔵", "🟣", "🟤", "⚫"};
    // Without the cast a negative colour would give a negative index. Colour 9 wraps to 1, and -1
    // becomes 4294967295, which wraps to 7.
    return kMarcas[static_cast<unsigned>(cor) % std::size(kMarcas)];
}

std::string texto_da_linha(const LinhaDoResumo& linha) {
    std::string texto = std::string(marca_da_cor(linha.cor)) + " " + linha.nome + " — " + rotulo(linha.estado);
    if (linha.nao_lidas > 0) texto += " · " + contagem(linha.nao_lidas, "nao lida", "nao lidas");
    return texto;
}

}  // namespace miru::casca
