// Process entry of the client.
#include <cstdlib>
#include <string>

#include "comum/log.h"
#include "main/aplicacao.h"
#include "servicos/manifesto.h"
#include "plataforma/criar.h"

namespace {
constexpr int kCodigoContextoInvalido = 101;

[[noreturn]] void parar(const std::string& motivo) {
    miru::registrar("falha ao iniciar o cliente MIRU: " + motivo);
    std::exit(kCodigoContextoInvalido);
}
}  // namespace

int main(int argc, char** argv) {
    auto plataforma = miru::plataforma::criar_plataforma(argc, argv);
    if (!plataforma) {
        miru::registrar("falha ao criar o contexto do aplicativo: " + plataforma.erro());
        return kCodigoContextoInvalido;
    }
    miru::plataforma::Plataforma& p = **plataforma;

    miru::RuntimeAssincrono runtime;
    miru::Aplicacao aplicacao(p, runtime);
    auto unica = p.instancia_unica(std::string(miru::manifesto::kIdDoApp),
                                   [&aplicacao] { aplicacao.segunda_partida(); });
    if (!unica) parar(unica.erro());
    if (!*unica) return 0;  // the running client came forward

    aplicacao.instalar();
    if (auto pronta = aplicacao.preparar(); !pronta) {
        aplicacao.encerrar();  // a channel may have started: its threads stop before the exit
        parar(pronta.erro());
    }
    // When the loop ends the channel and the async runtime stop before the shell goes away.
    return aplicacao.executar();
}
