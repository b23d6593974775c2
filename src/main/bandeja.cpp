#include "main/bandeja.h"

#include "main/diagnostico.h"
#include "servicos/janelas.h"

namespace miru::bandeja {

namespace {
// A number's item: this prefix and its account id.
constexpr std::string_view kPrefixoConta = "conta:";

// The window icon at the size trays ask for, falling back to any icon the build carries.
const ArquivoEmbutido* icone_padrao(std::span<const ArquivoEmbutido> icones) {
    if (const auto* icone = procurar(icones, "/32x32.png")) return icone;
    return icones.empty() ? nullptr : &icones.front();
}
}  // namespace

std::vector<plataforma::ItemDeMenu> itens(const casca::Resumo& resumo) {
    std::vector<plataforma::ItemDeMenu> saida;
    for (const auto& linha : resumo.linhas)
        saida.push_back({std::string(kPrefixoConta) + linha.conta, casca::texto_da_linha(linha)});
    if (!saida.empty()) saida.push_back({"", ""});
    saida.push_back({"abrir", "Abrir o MIRU"});
    saida.push_back({"sair", "Fechar o MIRU"});
    saida.push_back({"registros", "Abrir a pasta de registros"});
    return saida;
}

Resultado<void> atualizar(plataforma::Plataforma& p, const casca::Resumo& resumo) {
    return p.atualizar_bandeja(casca::dica_da_bandeja(resumo), itens(resumo));
}

Resultado<void> criar(plataforma::Plataforma& p, std::span<const ArquivoEmbutido> icones,
                      AoEscolherConta ao_escolher_conta) {
    const ArquivoEmbutido* icone = icone_padrao(icones);
    std::optional<std::string> png = icone ? descomprimir(*icone) : std::nullopt;
    // A missing icon, one that does not decompress and an empty one all end in the same error,
    // before any tray is created.
    if (!png || png->empty()) return erro("icone padrao ausente");
    plataforma::OpcoesBandeja opcoes;
    opcoes.id = "principal";
    opcoes.dica = "MIRU";
    opcoes.icone_png = std::move(*png);
    opcoes.itens = itens({});
    // The platform is captured by reference and must outlive this handler; the account callback is
    // moved in because the handler runs after criar has returned.
    opcoes.ao_escolher = [&p, ao_escolher_conta = std::move(ao_escolher_conta)](const std::string& id) {
        ao_escolher(p, id, ao_escolher_conta);
    };
    return p.criar_bandeja(opcoes);
}

void ao_escolher(plataforma::Plataforma& p, const std::string& id, const AoEscolherConta& ao_escolher_conta) {
    if (id.starts_with(kPrefixoConta)) {
        if (ao_escolher_conta) ao_escolher_conta(id.substr(kPrefixoConta.size()));
    } else if (id == "abrir") {
        janelas::trazer_para_frente(p);
    } else if (id == "sair") {
        for (const char* rotulo : {janelas::kCasca, janelas::kLogin})
            if (auto janela = p.janela(rotulo)) janela->destruir();
        p.sair(0);
    } else if (id == "registros") {
        diagnostico::abrir_pasta_dos_registros(p);
    }
}

}  // namespace miru::bandeja
