#include "main/aplicacao.h"

#include "auth/armazem.h"
#include "canal/fila_duravel.h"
#include "comum/log.h"
#include "servicos/ambiente.h"
#include "main/backend_da_pagina.h"
#include "main/diagnostico.h"
#include "main/bandeja.h"
#include "servicos/janelas.h"
#include "servicos/manifesto.h"
#include "main/paginas.h"

namespace miru {

namespace {
// A day of a very busy number is a few MiB; a page past this is flooding the client.
constexpr std::size_t kFilaPorConta = std::size_t{32} << 20;
}  // namespace

Aplicacao::Aplicacao(plataforma::Plataforma& plataforma, RuntimeAssincrono& runtime,
                     Embutidos embutidos, atualizacao::Configuracao atualizacao)
    : plataforma_(plataforma), runtime_(runtime), embutidos_(embutidos),
      paginas_(std::make_shared<PaginasDescomprimidas>(embutidos.paginas)),
      pasta_de_dados_(plataforma.pasta_de_dados(std::string(manifesto::kIdDoApp))),
      casca_(plataforma, pasta_de_dados_, embutidos.scripts, plataforma.pasta_local(std::string(manifesto::kIdDoApp))),
      ligacao_(plataforma),
      webview_do_login_(plataforma),
      login_({plataforma, runtime, pasta_de_dados_,
              [this](const std::string& script) { webview_do_login_.executar_no_login(script); },
              [this](const std::string& token) { return abrir_casca(token); },
              [this](const std::string& token, const std::string& email) {
                  // Texts kept for someone else must never go out under this person's token.
                  if (!pasta_de_dados_) return;
                  if (auto feito = canal::registrar_login_na_fila(*pasta_de_dados_, token, email); !feito)
                      registrar("[miru][canal] armazem da fila nao atualizado no login: " + feito.erro());
              }}),
      atualizador_(plataforma, std::move(atualizacao)) {}

void Aplicacao::instalar() {
    // The window and WebKit's page process take far longer to come up than this takes.
    asio::post(runtime_.contexto(), [paginas = paginas_] { paginas->preparar(); });
    plataforma_.servir_paginas(
        [this, paginas = paginas_](const plataforma::PedidoDePagina& pedido,
                                   plataforma::Plataforma::Responder responder) {
            if (eh_pedido_ao_backend(pedido.caminho)) {
                encaminhar_ao_backend(pedido, std::move(responder));
                return;
            }
            if (auto pronta = paginas->servir(pedido.caminho)) {
                responder(std::move(*pronta));
                return;
            }
            // Decompressing the page's script takes milliseconds: not on the UI thread.
            asio::post(runtime_.contexto(), [paginas, caminho = pedido.caminho, responder = std::move(responder)] {
                auto pronta = paginas->servir(caminho);
                responder(pronta ? std::move(*pronta) : servir_pagina(paginas->tabela(), caminho));
            });
        });
    plataforma_.ao_invocar(
        [this](const plataforma::Invocacao& invocacao) { return comandos_.invocar(invocacao); });
    casca_.registrar_comandos(comandos_);
    const auto agendar = [this](std::chrono::steady_clock::duration espera, std::function<void()> tarefa) {
        this->agendar(espera, std::move(tarefa));
    };
    casca_.webviews().definir_agendador(agendar);
    // The marks live in the embedded store, so a restart catches up from where the backend left
    // each number; without a data folder they last as long as the process.
    if (pasta_de_dados_) marcas_ = std::make_shared<canal::MarcasNoBanco>(*pasta_de_dados_);
    casca_.webviews().definir_recuperacao(std::make_shared<webview::RecuperacaoDeMensagens>(marcas_));
    casca_.definir_agendador(agendar);
    plataforma_.ao_teclar([this](const plataforma::TeclaPressionada& tecla) { return casca_.ao_teclar(tecla); });
    casca_.avisos_de_download().definir_agendador(agendar);
    ligacao_.registrar_comando(comandos_);
    // A sign-out on this machine: the refresh cookie in the host's jar must not renew the
    // session for whoever comes next, whatever the backend answered to the logout.
    comandos_.registrar("app_apagar_cookies", [this](const nlohmann::json&) -> Resultado<nlohmann::json> {
        const auto endereco = TENTAR(endereco_no_backend(ambiente::endereco_api(), "/v1/auth/refresh"));
        if (auto apagados = plataforma_.apagar_cookies_do_backend(endereco); !apagados) {
            registrar("[miru] cookies do backend nao apagados: " + apagados.erro());
            return erro(apagados.erro());
        }
        return nlohmann::json(nullptr);
    });
    casca_.ao_resumir([this](const casca::Resumo& resumo) {
        // Tabs open only once set-up is over, so the tray exists by then. One line per change
        // (the summary changes with a tab's state or count), read by support and the checklist.
        if (auto feita = bandeja::atualizar(plataforma_, resumo); !feita)
            registrar("[miru] bandeja nao atualizada: " + feita.erro());
        else
            registrar("[miru] bandeja: " + std::to_string(resumo.nao_lidas) + " nao lidas, " +
                      std::to_string(resumo.no_ar) + " de " + std::to_string(resumo.linhas.size()) + " no ar");
    });
}

void Aplicacao::agendar(std::chrono::steady_clock::duration espera, std::function<void()> tarefa) {
    auto relogio = std::make_shared<asio::steady_timer>(runtime_.contexto(), espera);
    relogio->async_wait([relogio, &p = plataforma_, tarefa = std::move(tarefa)](const boost::system::error_code& e) {
        if (!e) p.no_fio_da_ui(tarefa);
    });
}

void Aplicacao::vigiar_pagina_do_app(const std::string& rotulo) {
    auto webview = plataforma_.webview(rotulo);
    if (!webview) return;
    auto vigia = webview::VigiaDaPagina::criar(
        "[miru] pagina " + rotulo,
        [this](std::chrono::steady_clock::duration espera, std::function<void()> tarefa) {
            agendar(espera, std::move(tarefa));
        });
    if (auto vigiando = vigia->vigiar(webview, {}); !vigiando)
        registrar("[miru] sem vigia do processo da pagina " + rotulo + ": " + vigiando.erro());
    vigias_do_app_[rotulo] = std::move(vigia);
}

void Aplicacao::encaminhar_ao_backend(const plataforma::PedidoDePagina& pedido,
                                      plataforma::Plataforma::Responder responder) {
    // The seller's backend session answers only the app's own documents; a page of any other
    // origin that reached an app view gets nothing.
    if (pedido.origem != plataforma::Plataforma::kOrigemDoApp) {
        registrar("[miru] pedido da pagina ao backend recusado: origem " +
                  (pedido.origem.empty() ? std::string("desconhecida") : pedido.origem));
        responder(erro("pedido ao backend fora do app"));
        return;
    }
    // Read at every request: the page may run long after set-up, and the address may change.
    auto endereco = endereco_no_backend(ambiente::endereco_api(), pedido.caminho);
    if (!endereco) {
        registrar("[miru] pedido da pagina ao backend recusado: " + endereco.erro());
        responder(erro(endereco.erro()));
        return;
    }
    plataforma_.encaminhar_ao_backend(
        *endereco, pedido_ao_backend(pedido),
        [responder = std::move(responder)](Resultado<plataforma::RespostaDePagina> resposta) {
            if (!resposta) {
                registrar("[miru] backend inacessivel para a pagina: " + resposta.erro());
                responder(std::move(resposta));
                return;
            }
            responder(resposta_do_backend(std::move(resposta).valor()));
        });
}

Resultado<void> Aplicacao::preparar() {
    const auto token = auth::escolher_token(pasta_de_dados_);
    registrar(diagnostico::linha_de_partida(plataforma_, token ? std::optional(token->do_ambiente) : std::nullopt));
    if (token) {
        if (auto aberta = abrir_casca(token->token); !aberta) return aberta;
    } else {
        const std::string base = ambiente::endereco_api();
        if (auto login = janelas::criar_login(plataforma_); !login) return login;
        vigiar_pagina_do_app(janelas::kLogin);
        // The base address is read once, here, for the life of the process.
        webview_do_login_.ligar_webview_login(
            [this, base](const std::string& mensagem) { login_.tratar_mensagem(mensagem, base); });
    }
    if (auto bandeja = bandeja::criar(plataforma_, embutidos_.icones,
                                      [this](const std::string& conta) { casca_.mostrar_conta(conta); });
        !bandeja)
        return bandeja;
    // The first check runs at once, whether the client starts with a token or at the login.
    atualizador_.iniciar(runtime_.contexto());
    return sucesso();
}

Resultado<void> Aplicacao::abrir_casca(const std::string& token) {
    // The account webviews' proxy: browser arguments and, for its challenges, credentials.
    std::optional<std::string> argumentos;
    std::optional<plataforma::CredenciaisBasicas> credenciais;
    if (auto proxy = ambiente::proxy()) {
        argumentos = casca::argumentos_com_proxy(proxy->servidor);
        if (proxy->credenciais)
            credenciais = plataforma::CredenciaisBasicas{proxy->credenciais->usuario, proxy->credenciais->senha};
    }
    // The backend channel, started once per process: it is never restarted.
    if (!canal_) {
        canal::OperacoesDeRoteamento operacoes;
        operacoes.no_fio_da_ui = [&p = plataforma_](std::function<void()> tarefa) {
            return p.no_fio_da_ui(std::move(tarefa));
        };
        roteamento_ = std::make_shared<canal::Roteamento>(std::move(operacoes));
        canal::ConfiguracaoDoCanal configuracao{
            token, pasta_de_dados_, [rotas = roteamento_](std::string_view texto) { rotas->rotear(texto); }};
        ligacao_.iniciar(std::chrono::system_clock::now());
        configuracao.ao_mudar = [this](canal::MomentoDoCanal, const canal::EstadoDaConexao& estado) {
            ligacao_.mudar(estado);
        };
        // A number's mark moves only with what the backend confirmed it read, so a message lost
        // with a connection is caught up again at the number's next readiness.
        configuracao.ao_confirmar = [marcas = marcas_](const std::vector<canal::TextoNaFila>& confirmados) {
            std::vector<std::string> mensagens;
            for (const auto& t : confirmados)
                if (t.texto.find(R"("tipo":"mensagem")") != std::string::npos) mensagens.push_back(t.texto);
            if (!mensagens.empty()) canal::confirmar_mensagens(*marcas, mensagens);
        };
        canal_ = canal::iniciar_canal(runtime_.contexto(), std::move(configuracao));
        // What one page may hold in the queue and the store: a flooding number keeps its excess,
        // never the other numbers' events nor the host's replies.
        canal_->fila_de_saida->definir_limites({kFilaPorConta, canal::LimitesDaFila{}.total});
        // After a sleep or a network change the connection may be dead without a word from
        // either end: a ping tells, and a dead one is replaced at once.
        plataforma_.ao_mudar_de_rede_ou_despertar([vida = canal_->vida] { vida->verificar_agora(); });
    }
    casca_.criar_estado(std::move(argumentos), std::move(credenciais), *canal_);
    roteamento_->ligar(casca_.operacoes_de_roteamento());
    if (auto casca = janelas::criar_casca(plataforma_); !casca) return casca;
    vigiar_pagina_do_app(janelas::kCasca);
    return sucesso();
}

void Aplicacao::segunda_partida() { janelas::trazer_para_frente(plataforma_); }

int Aplicacao::executar() {
    const int codigo = plataforma_.executar();
    encerrar();
    return codigo;
}

void Aplicacao::encerrar() {
    if (encerrada_) return;
    encerrada_ = true;
    if (roteamento_) roteamento_->ligar({});
    casca_.encerrar();
    if (canal_) {
        // What the channel holds gets a moment to reach the backend; what is left waits in the
        // store for the next start.
        canal_->vida->encerrar(prazo_de_saida_);
    }
    runtime_.parar();
    if (canal_) canal_->fila_de_saida->descarregar();
}

Aplicacao::~Aplicacao() { encerrar(); }

}  // namespace miru
