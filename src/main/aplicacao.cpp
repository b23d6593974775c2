#include "main/aplicacao.h"

#include "auth/armazem.h"
#include "main/ambiente.h"
#include "main/bandeja.h"
#include "main/janelas.h"
#include "main/manifesto.h"
#include "main/paginas.h"

namespace miru {

Aplicacao::Aplicacao(plataforma::Plataforma& plataforma, RuntimeAssincrono& runtime,
                     Embutidos embutidos)
    : plataforma_(plataforma), runtime_(runtime), embutidos_(embutidos),
      pasta_de_dados_(plataforma.pasta_de_dados(std::string(manifesto::kIdDoApp))) {}

void Aplicacao::instalar() {
    plataforma_.servir_paginas(
        [paginas = embutidos_.paginas](const plataforma::PedidoDePagina& pedido,
                                       plataforma::Plataforma::Responder responder) {
            responder(servir_pagina(paginas, pedido.caminho));
        });
    plataforma_.ao_invocar(
        [this](const plataforma::Invocacao& invocacao) { return comandos_.invocar(invocacao); });
}

Resultado<void> Aplicacao::preparar() {
    if (auto token = auth::escolher_token(pasta_de_dados_)) {
        if (auto aberta = abrir_casca(*token); !aberta) return aberta;
    } else {
        const std::string base = ambiente::endereco_api();
        if (auto login = janelas::criar_login(plataforma_); !login) return login;
        (void)base;  // the login window's wiring takes the base address (backend session)
    }
    if (auto bandeja = bandeja::criar(plataforma_, embutidos_.icones); !bandeja) return bandeja;
    return sucesso();
}

Resultado<void> Aplicacao::abrir_casca(const std::string& token) {
    // The backend channel, started once per process: it is never restarted.
    if (!canal_) {
        canal::OperacoesDeRoteamento operacoes;
        operacoes.no_fio_da_ui = [&p = plataforma_](std::function<void()> tarefa) {
            return p.no_fio_da_ui(std::move(tarefa));
        };
        roteamento_ = std::make_shared<canal::Roteamento>(std::move(operacoes));
        canal_ = canal::iniciar_canal(
            runtime_.contexto(),
            {token, pasta_de_dados_,
             [rotas = roteamento_](std::string_view texto) { rotas->rotear(texto); }});
    }
    return janelas::criar_casca(plataforma_);
}

void Aplicacao::segunda_partida() { janelas::trazer_para_frente(plataforma_); }

}  // namespace miru
