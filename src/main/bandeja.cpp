#include "main/bandeja.h"

#include "servicos/janelas.h"

namespace miru::bandeja {

namespace {
// The window icon at the size trays ask for, falling back to any icon the build carries.
const ArquivoEmbutido* icone_padrao(std::span<const ArquivoEmbutido> icones) {
    if (const auto* icone = procurar(icones, "/32x32.png")) return icone;
    return icones.empty() ? nullptr : &icones.front();
}
}  // namespace

Resultado<void> criar(plataforma::Plataforma& p, std::span<const ArquivoEmbutido> icones) {
    const ArquivoEmbutido* icone = icone_padrao(icones);
    std::optional<std::string> png = icone ? descomprimir(*icone) : std::nullopt;
    if (!png || png->empty()) return erro("icone padrao ausente");
    plataforma::OpcoesBandeja opcoes;
    opcoes.id = "principal";
    opcoes.dica = "MIRU";
    opcoes.icone_png = std::move(*png);
    opcoes.itens = {{"abrir", "Abrir o MIRU"}, {"sair", "Fechar o MIRU"}};
    opcoes.ao_escolher = [&p](const std::string& id) { ao_escolher(p, id); };
    return p.criar_bandeja(opcoes);
}

void ao_escolher(plataforma::Plataforma& p, const std::string& id) {
    if (id == "abrir") {
        janelas::trazer_para_frente(p);
    } else if (id == "sair") {
        for (const char* rotulo : {janelas::kCasca, janelas::kLogin})
            if (auto janela = p.janela(rotulo)) janela->destruir();
        p.sair(0);
    }
}

}  // namespace miru::bandeja
