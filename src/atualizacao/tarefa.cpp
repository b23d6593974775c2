#include "atualizacao/tarefa.h"

// g++ 12 reports a false mismatched new/delete on Asio's coroutine frames (their own operator
// new and delete pair) in some functions.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "atualizacao/comentario.h"
#include "atualizacao/lancamento.h"
#include "atualizacao/minisign.h"
#include "comum/log.h"
#include "servicos/ambiente.h"
#include "servicos/manifesto.h"

namespace miru::atualizacao {

struct Atualizador::Ligacao {
    std::mutex trava;
    plataforma::Plataforma* plataforma;
    Configuracao configuracao;
    // The newest version installed by this process (under `trava`: the seller's install step
    // sets it from its own thread): the same package is not fetched and installed again at every
    // pass.
    std::optional<Versao> instalada;
    // A client that cannot install (not the package's program) says so once per process.
    bool sem_como_instalar_dito = false;

    bool viva() {
        std::lock_guard g(trava);
        return plataforma != nullptr;
    }
    // Desktop notifications go through the platform on the UI thread.
    void avisar(std::string titulo, std::string corpo, std::function<void()> ao_clicar = {}) {
        std::lock_guard g(trava);
        if (!plataforma) return;
        plataforma->no_fio_da_ui([p = plataforma, titulo = std::move(titulo), corpo = std::move(corpo),
                                  ao_clicar = std::move(ao_clicar)]() mutable {
            p->notificar(titulo, corpo, std::move(ao_clicar));
        });
    }
    std::optional<Versao> ja_instalada() {
        std::lock_guard g(trava);
        return instalada;
    }
    void marcar_instalada(const Versao& versao) {
        std::lock_guard g(trava);
        if (!instalada || versao > *instalada) instalada = versao;
    }
    Resultado<plataforma::PassoDaVendedora> instalar(const plataforma::PacoteDeAtualizacao& pacote) {
        std::lock_guard g(trava);
        if (!plataforma) return erro("o aplicativo esta encerrando");
        return plataforma->instalar_atualizacao(pacote);
    }
    Resultado<void> pode_instalar() {
        std::lock_guard g(trava);
        if (!plataforma) return erro("o aplicativo esta encerrando");
        return plataforma->pode_instalar_atualizacao();
    }
};

namespace {

class RelogioDoSistema final : public Relogio {
public:
    asio::awaitable<void> esperar(std::chrono::seconds duracao) override {
        asio::steady_timer timer(co_await asio::this_coro::executor, duracao);
        boost::system::error_code ignorado;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ignorado));
    }
};

void avisar_instalada(Atualizador::Ligacao& ligacao, const std::string& versao) {
    ligacao.avisar("MIRU atualizado", "A versao " + versao + " sera usada no proximo inicio.");
}

// The package waits for the seller: the notice's click starts the install (the system's prompt)
// on a thread of its own, and its outcome is told the same way.
void oferecer(const std::shared_ptr<Atualizador::Ligacao>& ligacao, const Versao& versao, const std::string& texto,
              plataforma::PassoDaVendedora passo) {
    auto iniciado = std::make_shared<std::atomic<bool>>(false);
    ligacao->avisar("MIRU " + texto + " pronta para instalar",
                    "Clique para instalar; o sistema pede a senha de quem administra este computador.",
                    [ligacao, versao, texto, passo = std::move(passo), iniciado] {
                        if (iniciado->exchange(true)) return;
                        std::thread([ligacao, versao, texto, passo] {
                            auto feito = passo();
                            if (feito) {
                                ligacao->marcar_instalada(versao);
                                avisar_instalada(*ligacao, texto);
                                return;
                            }
                            registrar("[miru][atualizacao] falhou: " + feito.erro());
                            ligacao->avisar("Nao foi possivel instalar o MIRU " + texto, feito.erro());
                        }).detach();
                    });
}

asio::awaitable<void> laco(std::shared_ptr<Atualizador::Ligacao> ligacao) {
    while (ligacao->viva()) {
        Resultado<std::optional<std::string>> passagem = erro("");
        try {
            passagem = co_await uma_passagem(ligacao);
        } catch (const std::exception& e) {
            passagem = erro(e.what());
        }
        if (!passagem) {
            registrar("[miru][atualizacao] falhou: " + passagem.erro());
            ligacao->avisar("Nao foi possivel atualizar", "Vamos tentar de novo mais tarde.");
        } else if (*passagem) {
            avisar_instalada(*ligacao, **passagem);
        }
        // The next pass starts four hours after this one ended: passes never overlap.
        co_await ligacao->configuracao.relogio->esperar(kIntervalo);
    }
}

}  // namespace

std::shared_ptr<Relogio> relogio_do_sistema() { return std::make_shared<RelogioDoSistema>(); }

Configuracao Configuracao::do_aplicativo() {
    // The key comes from the `updater` entry of the application manifest; its endpoint list is
    // never used (each pass builds its own from the download address).
    return {std::string(manifesto::versao()), manifesto::configuracao_do_atualizador().at("pubkey").get<std::string>(),
            alvo_da_compilacao(), relogio_do_sistema()};
}

Atualizador::Atualizador(plataforma::Plataforma& plataforma, Configuracao configuracao)
    : ligacao_(std::make_shared<Ligacao>()) {
    ligacao_->plataforma = &plataforma;
    ligacao_->configuracao = std::move(configuracao);
}

Atualizador::~Atualizador() {
    std::lock_guard g(ligacao_->trava);
    ligacao_->plataforma = nullptr;
}

void Atualizador::iniciar(asio::io_context& contexto) {
    if (iniciado_) return;
    iniciado_ = true;
    asio::co_spawn(contexto, laco(ligacao_), asio::detached);
}

asio::awaitable<Resultado<std::optional<std::string>>> uma_passagem(std::shared_ptr<Atualizador::Ligacao> ligacao) {
    const Configuracao& config = ligacao->configuracao;

    // The endpoint replaces the application manifest's placeholder at every pass.
    auto endpoint = analisar_url(ambiente::endereco_manifesto());
    if (!endpoint) co_return erro(endpoint.erro());
    auto resposta = co_await obter(*endpoint, "application/json", config.limites_do_manifesto);
    if (!resposta) co_return erro(resposta.erro());
    if (resposta->status == 204) co_return std::optional<std::string>{};
    if (resposta->status < 200 || resposta->status > 299)
        co_return erro("o manifesto de atualizacao respondeu com o status " + std::to_string(resposta->status));

    auto lancamento = ler_lancamento(resposta->corpo);
    if (!lancamento) co_return erro(lancamento.erro());
    auto atual = analisar_versao(config.versao_atual);
    if (!atual) co_return erro(atual.erro());
    const auto instalada = ligacao->ja_instalada();
    const Versao& base = instalada && *instalada > *atual ? *instalada : *atual;
    if (!(lancamento->versao > base)) co_return std::optional<std::string>{};

    auto pacote = pacote_para(*lancamento, config.alvo);
    if (!pacote) co_return erro(pacote.erro());
    // Not a failure to retry: nothing will change until the seller runs the package's client.
    if (auto possivel = ligacao->pode_instalar(); !possivel) {
        if (!ligacao->sem_como_instalar_dito) {
            ligacao->sem_como_instalar_dito = true;
            registrar("[miru][atualizacao] a versao " + lancamento->versao_publicada + " nao sera instalada: " +
                      possivel.erro());
            ligacao->avisar("MIRU " + lancamento->versao_publicada + " disponivel",
                            "Este MIRU se atualiza so pelo pacote instalado no computador.");
        }
        co_return std::optional<std::string>{};
    }

    // What the package is comes from its signature, not from the manifest: a manifest that names
    // a newer version over an older signed package (a rollback) is refused before any download.
    auto chave = ler_chave_publica(config.chave_publica);
    if (!chave) co_return erro(chave.erro());
    auto assinatura = ler_assinatura(pacote->assinatura);
    if (!assinatura) co_return erro(assinatura.erro());
    if (auto comentario = verificar_comentario(*chave, *assinatura); !comentario) co_return erro(comentario.erro());
    auto assinado = ler_comentario_do_pacote(assinatura->comentario_confiavel);
    if (!assinado) co_return erro(assinado.erro());
    if (assinado->versao != lancamento->versao_publicada)
        co_return erro("o pacote assinado e da versao " + assinado->versao + ", nao da " +
                       lancamento->versao_publicada + " anunciada");
    if (assinado->plataforma != config.alvo)
        co_return erro("o pacote assinado e para " + assinado->plataforma + ", nao para " + config.alvo);

    auto endereco = a_partir_de(*endpoint, analisar_url(pacote->url));
    if (!endereco) co_return erro(endereco.erro());
    auto download = co_await obter(*endereco, "application/octet-stream", config.limites_do_pacote);
    if (!download) co_return erro(download.erro());
    if (download->status < 200 || download->status > 299)
        co_return erro("Download request failed with status: " + std::to_string(download->status));

    // Nothing that is not signed by our key is ever installed.
    if (auto arquivo = verificar_arquivo(*chave, *assinatura, download->corpo); !arquivo) co_return erro(arquivo.erro());

    auto instalado = ligacao->instalar({lancamento->versao_publicada, std::move(download->corpo)});
    if (!instalado) co_return erro(instalado.erro());
    if (*instalado) {
        oferecer(ligacao, lancamento->versao, lancamento->versao_publicada, std::move(*instalado));
        co_return std::optional<std::string>{};
    }
    ligacao->marcar_instalada(lancamento->versao);
    co_return std::optional<std::string>{lancamento->versao_publicada};
}

}  // namespace miru::atualizacao
