#include "main/diagnostico.h"

#include "atualizacao/lancamento.h"
#include "comum/arquivo_de_log.h"
#include "comum/log.h"
#include "plataforma/arquivo_anexavel.h"
#include "webview/origem.h"
#include "servicos/manifesto.h"

namespace miru::diagnostico {

std::filesystem::path pasta_dos_registros(plataforma::Plataforma& p) {
    const auto dados = p.pasta_de_dados(std::string(manifesto::kIdDoApp));
    // The temporary folder only without a data folder: a backend may make one on first use.
    return pasta_de_registros(dados, dados ? std::filesystem::path() : p.pasta_temporaria());
}

std::filesystem::path iniciar_registros(plataforma::Plataforma& p) {
    auto pasta = pasta_dos_registros(p);
    registrar_tambem_em_arquivo(pasta);
    return pasta;
}

void abrir_pasta_dos_registros(plataforma::Plataforma& p) {
    const auto pasta = pasta_dos_registros(p);
    if (auto feita = plataforma::criar_pasta_privada(pasta); !feita) {
        registrar("[miru] pasta de registros indisponivel: " + feita.erro());
        return;
    }
    p.abrir_no_navegador(webview::endereco_de_arquivo(pasta));
}

std::string linha_de_partida(plataforma::Plataforma& p, std::optional<bool> token_do_ambiente) {
    const char* token = !token_do_ambiente ? "sem token (janela de login)"
                        : *token_do_ambiente ? "token do ambiente"
                                             : "token do arquivo token-canal";
    return "[miru] " + std::string(manifesto::kNomeDoProduto) + " " + std::string(manifesto::versao()) +
           " iniciando em " + atualizacao::alvo_da_compilacao() + " com " + p.motor_web() + "; " + token;
}

}  // namespace miru::diagnostico
