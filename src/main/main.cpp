// Process entry of the client.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "comum/log.h"
#include "main/aplicacao.h"
#include "main/diagnostico.h"
#include "main/falha_de_teste.h"
#include "main/falhas.h"
#include "servicos/ambiente.h"
#include "servicos/manifesto.h"
#include "plataforma/criar.h"
#include "plataforma/falhas.h"

namespace {
constexpr int kCodigoContextoInvalido = 101;

[[noreturn]] void parar(const std::string& motivo) {
    miru::registrar("falha ao iniciar o cliente MIRU: " + motivo);
    std::exit(kCodigoContextoInvalido);
}
}  // namespace

int main(int argc, char** argv) {
    miru::ambiente::guardar_segredos();
    if (argc > 1 && std::string_view(argv[1]) == "--version") {
        std::printf("%s %s\n", std::string(miru::manifesto::kNomeDoProduto).c_str(),
                    std::string(miru::manifesto::versao()).c_str());
        return 0;
    }
    auto plataforma = miru::plataforma::criar_plataforma(argc, argv);
    if (!plataforma) {
        miru::registrar("falha ao criar o contexto do aplicativo: " + plataforma.erro());
        return kCodigoContextoInvalido;
    }
    miru::plataforma::Plataforma& p = **plataforma;
    miru::diagnostico::iniciar_registros(p);
    miru::diagnostico::instalar_relatorio(p);

    miru::RuntimeAssincrono runtime(2, miru::plataforma::preparar_fio_para_falhas);
    miru::Aplicacao aplicacao(p, runtime);
    auto unica = p.instancia_unica(std::string(miru::manifesto::kIdDoApp),
                                   [&aplicacao] { aplicacao.segunda_partida(); });
    if (!unica) parar(unica.erro());
    if (!*unica) return 0;  // the running client came forward
    miru::diagnostico::anunciar_falhas_anteriores(p);
    miru::diagnostico::falhar_se_pedido();

    aplicacao.instalar();
    if (auto pronta = aplicacao.preparar(); !pronta) {
        aplicacao.encerrar();  // a channel may have started: its threads stop before the exit
        parar(pronta.erro());
    }
    // When the loop ends the channel and the async runtime stop before the shell goes away.
    return aplicacao.executar();
}
