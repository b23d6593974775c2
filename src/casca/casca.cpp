#include "casca/casca.h"

#include <set>
#include <algorithm>
#include <cmath>
#include <future>

#include "abas/nome.h"
#include "abas/titulo.h"
#include "auth/armazem.h"
#include "casca/pasta_da_conta.h"
#include "comum/log.h"
#include "servicos/ambiente.h"
#include "servicos/janelas.h"
#include "webview/origem.h"
#include "webview/politica.h"
#include "canal/mensagens.h"

namespace miru::casca {

std::string titulo_da_notificacao(const abas::RegistroAbas& registro, const std::string& conta,
                                  const std::string& titulo_da_pagina) {
    const auto posicao = std::find(registro.ordem.begin(), registro.ordem.end(), conta);
    const std::size_t lugar = static_cast<std::size_t>(posicao - registro.ordem.begin()) + 1;
    auto aba = registro.abas.find(conta);
    const std::string nome = aba != registro.abas.end()
                                 ? std::string(marca_da_cor(aba->second.cor)) + " " +
                                       abas::nome_para_mostrar(aba->second, lugar)
                                 : "Numero " + std::to_string(lugar);
    return titulo_da_pagina.empty() ? nome : nome + ": " + titulo_da_pagina;
}

// The proxy text is appended as it comes, so it must already be in a form the browser's
// --proxy-server switch accepts.
std::string argumentos_com_proxy(const std::string& proxy) {
    return "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --proxy-server=" + proxy;
}

Casca::Casca(plataforma::Plataforma& plataforma, std::optional<std::filesystem::path> pasta_de_dados,
             std::span<const ArquivoEmbutido> scripts, std::optional<std::filesystem::path> pasta_local)
    : plataforma_(plataforma), pasta_de_dados_(std::move(pasta_de_dados)),
      pasta_local_(pasta_local ? std::move(pasta_local) : pasta_de_dados_), perfis_a_apagar_(pasta_de_dados_),
      webviews_(
          plataforma, scripts,
          [this](const std::string& conta, const std::string& texto) { ao_evento_da_pagina(conta, texto); },
          [this](const std::string& conta, webview::VigiaDaPagina::Situacao situacao, webview::MotivoDaParada motivo) {
              ao_processo_da_conta(conta, situacao, motivo);
          }),
      avisos_de_download_(plataforma), ajustes_(pasta_de_dados_), agora_([] {
          return std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
              .count();
      }) {}

void Casca::criar_estado(std::optional<std::string> argumentos,
                         std::optional<plataforma::CredenciaisBasicas> credenciais,
                         canal::AlcasDoCanal canal) {
    std::lock_guard guarda(trava_do_estado_);
    if (estado_) return;
    // Logins removed in an earlier run whose folder a browser still held then.
    perfis_a_apagar_.apagar_os_pendentes();
    if (pasta_local_ != pasta_de_dados_ && pasta_de_dados_ && pasta_local_ &&
        !mudar_sessoes(*pasta_de_dados_ / "sessoes", *pasta_local_ / "sessoes"))
        pasta_local_ = pasta_de_dados_;  // they stay where they are for this run
    renomear_pastas_com_maiusculas(pasta_local_.value_or(plataforma_.pasta_temporaria()) / "sessoes",
                                   [this](const std::filesystem::path& p) { return perfis_a_apagar_.anotado(p); });
    estado_ = std::make_shared<EstadoCasca>(std::move(argumentos), std::move(credenciais), std::move(canal));
}

bool Casca::mudar_sessoes(const std::filesystem::path& de, const std::filesystem::path& para) {
    std::error_code falha;
    if (!std::filesystem::is_directory(de, falha)) return true;  // nothing there (a first start)
    if (std::filesystem::exists(para, falha)) {
        // Moved before (this run's own folder is the one in use): the old one is left alone.
        registrar("[miru][casca] perfis deixados em " + de.string() + ": ja existe " + para.string());
        return true;
    }
    std::filesystem::create_directories(para.parent_path(), falha);
    if (!falha) std::filesystem::rename(de, para, falha);
    if (falha) {
        // Another volume (a redirected folder): copied whole, then the old one removed.
        std::error_code copia;
        std::filesystem::copy(de, para, std::filesystem::copy_options::recursive, copia);
        if (copia) {
            std::filesystem::remove_all(para, falha);
            registrar("[miru][casca] perfis deixados em " + de.string() + ": " + copia.message());
            return false;
        }
        std::filesystem::remove_all(de, falha);
    }
    // A deletion owed there is owed in the new place.
    perfis_a_apagar_.mudar_de_pasta(de, para);
    registrar("[miru][casca] perfis movidos para " + para.string());
    return true;
}

// Returns a shared copy of the pointer, so the caller's state stays alive after the lock is
// released. It is null until criar_estado runs, which is why callers test it.
std::shared_ptr<EstadoCasca> Casca::estado() const {
    std::lock_guard guarda(trava_do_estado_);
    return estado_;
}

namespace {
// The labels of the app's own webviews are never account ids: a tab command or a backend command
// must not reach the shell page or the login page through them.
bool rotulo_do_app(const std::string& id) { return id == janelas::kCasca || id == janelas::kLogin; }

// The toolkit places views in whole pixels within a window no display can make larger than this;
// a value outside (or not a number at all) would not convert.
constexpr double kMaiorCoordenada = 32767;
// NaN is handled first because every comparison with it is false and clamp would hand it back
// unchanged. With a minimum of 0, a width of -5 becomes 0 and one of 40000 becomes 32767.
double limitar(double valor, double minimo) {
    if (std::isnan(valor)) return 0;
    return std::clamp(valor, minimo, kMaiorCoordenada);
}
// Positions may be negative, for a view that starts above or left of the window, but sizes stop at
// 0.
plataforma::Retangulo retangulo_da_area(const AreaConversa& a) {
    return {limitar(a.x, -kMaiorCoordenada), limitar(a.y, -kMaiorCoordenada), limitar(a.largura, 0),
            limitar(a.altura, 0)};
}
}  // namespace

Resultado<void> Casca::abrir_aba(const std::string& conta, const std::optional<std::string>& apelido) {
    auto estado = this->estado();
    if (!estado) return sucesso();
    if (rotulo_do_app(conta)) return erro("id de conta reservado: " + conta);

    const bool ja_aberta = estado->com_registro([&](abas::RegistroAbas& r) {
        if (!r.abas.contains(conta)) return false;
        r.ativa = conta;
        return true;
    });
    if (ja_aberta) {
        aplicar_layout();
        anunciar_abas();
        return sucesso();
    }
    if (!plataforma_.janela(janelas::kCasca)) {
        registrar("[miru][casca] casca ainda nao aberta; aba " + conta + " nao criada");
        return sucesso();
    }

    // Two open tabs never share a profile: one browser profile would serve two numbers, and
    // `deslogar` of one would delete the other's login.
    std::vector<std::filesystem::path> em_uso;
    estado->com_registro([&](abas::RegistroAbas& r) {
        for (const auto& [id, aba] : r.abas) em_uso.push_back(aba.pasta_de_perfil);
    });
    auto usada = [&](const std::filesystem::path& p) {
        return std::any_of(em_uso.begin(), em_uso.end(), [&](const auto& u) { return mesma_pasta(u, p); });
    };
    // A folder whose deletion is owed is no earlier login to take over.
    const auto pasta = pasta_da_conta(pasta_local_, plataforma_.pasta_temporaria(), conta,
                                      [&](const std::filesystem::path& p) { return usada(p) || perfis_a_apagar_.anotado(p); });
    if (usada(pasta)) return erro("a pasta de perfil de " + conta + " ja e usada por outra aba");
    // A login removed before must not come back with the number: its folder goes first, and while
    // its browser still holds it the number waits, rather than open on a half-deleted profile.
    std::erase_if(esperando_o_perfil_, [&](const AberturaEsperando& a) { return a.conta == conta; });
    if (perfis_a_apagar_.anotado(pasta) && !perfis_a_apagar_.apagar(pasta)) {
        esperando_o_perfil_.push_back({conta, apelido, pasta});
        registrar("[miru][casca] aba " + conta + " abre quando o perfil anterior for apagado");
        return sucesso();
    }
    const AreaConversa area = estado->com_area([](AreaConversa& a) { return a; });
    const auto url = ambiente::endereco_whatsapp();
    if (!url) return erro("URL do WhatsApp Web invalida");

    plataforma::OpcoesWebview opcoes;
    opcoes.rotulo = conta;
    opcoes.url = *url;
    opcoes.pasta_de_perfil = pasta;
    opcoes.argumentos_do_navegador = estado->argumentos_do_navegador;
    opcoes.retangulo = retangulo_da_area(area);
    webview::AcoesDaConta acoes;
    acoes.pasta_de_downloads = [&p = plataforma_] { return p.pasta_de_downloads(); };
    acoes.conta = conta;
    acoes.ao_terminar_download = [this](const std::filesystem::path& arquivo, bool concluido) {
        avisos_de_download_.terminado(arquivo, concluido);
    };
    acoes.ao_passar_do_limite = [this](const std::filesystem::path& arquivo) {
        avisos_de_download_.grande_demais(arquivo);
    };
    acoes.notificar = [this, conta](const plataforma::NotificacaoDaPagina& n) { notificar_da_pagina(conta, n); };
    acoes.agendar = agendar_;
    opcoes.politica = webview::politica_da_conta(webview::origem_de(*url).value_or(""),
                                                 webview::ferramentas_nas_contas(), std::move(acoes));
    auto webview = plataforma_.criar_webview(janelas::kCasca, opcoes);
    if (!webview) return erro(webview.erro());
    // The number comes back as the seller left it; a new one takes the next free colour.
    AjustesDoNumero ajustes = ajustes_.de(conta);
    if (!ajustes.cor) ajustes.cor = cor_livre(conta);
    if (ajustes.silencio_ate && !silenciado(ajustes, agora_())) ajustes.silencio_ate.reset();
    ajustes_.definir(conta, ajustes);
    aplicar_ajustes_na_vista(conta, ajustes);
    vigiar_silencio(conta, ajustes);
    if (ajustes.zoom != kZoomNormal)
        registrar("[miru][casca] texto de " + conta + " em " + std::to_string(ajustes.zoom) + "%");
    if (auto titulo = (*webview)->ao_mudar_titulo(
            [this, conta](const std::string& texto) { ao_titulo_da_conta(conta, texto); });
        !titulo)
        registrar("[miru][casca] sem o titulo da pagina da conta " + conta + ": " + titulo.erro());

    const bool na_fila = plataforma_.no_fio_da_ui(
        [this, conta, url = *url, credenciais = estado->credenciais_do_proxy, canal = estado->canal] {
            webviews_.ligar(conta, url, credenciais, canal);
        });
    if (!na_fila) return erro("a interface nao aceita mais tarefas");

    estado->com_registro([&](abas::RegistroAbas& r) {
        if (!r.abas.contains(conta)) r.ordem.push_back(conta);
        abas::Aba aba;
        aba.conta_id = conta;
        std::set<std::size_t> usados;
        for (const auto& [id, aberta] : r.abas)
            if (id != conta) usados.insert(aberta.numero_de_abertura);
        aba.numero_de_abertura = 1;
        while (usados.contains(aba.numero_de_abertura)) ++aba.numero_de_abertura;
        aba.apelido = apelido.value_or(conta);
        aba.pasta_de_perfil = pasta;
        aba.cor = *ajustes.cor;
        aba.zoom = ajustes.zoom;
        aba.silencio_ate = ajustes.silencio_ate;
        r.abas[conta] = std::move(aba);  // a fresh tab: conectando, nothing unread
        r.ativa = conta;
    });
    aplicar_layout();
    anunciar_abas();
    return sucesso();
}

// For callers outside the UI thread: abrir_aba is queued there and its own result comes back to
// the caller. No nickname is passed, so a new tab starts with the account id as its nickname.
Resultado<void> Casca::abrir_aba_de_outro_fio(const std::string& conta) {
    return espera_da_ui_.executar(
        [this](std::function<void()> tarefa) { return plataforma_.no_fio_da_ui(std::move(tarefa)); },
        [this, conta] { return abrir_aba(conta, std::nullopt); });
}

void Casca::encerrar() { espera_da_ui_.liberar(); }

// Takes the active id, the order and the area in a single callback so that the three agree, then
// works on the views from that copy. Ids without a tab or without a webview are skipped. If the
// active id matches none of them, every listed view ends up hidden.
void Casca::aplicar_layout() {
    auto estado = this->estado();
    if (!estado) return;
    auto [ativa, ordem, area] = estado->com_registro_e_area([](abas::RegistroAbas& r, AreaConversa& a) {
        std::vector<std::string> ids;
        for (const auto& id : r.ordem)
            if (r.abas.contains(id)) ids.push_back(id);
        return std::make_tuple(r.ativa, std::move(ids), a);
    });
    for (const auto& id : ordem) {
        auto webview = plataforma_.webview(id);
        if (!webview) continue;
        if (ativa != id) {
            webview->esconder();
            continue;
        }
        // The view is placed before it is shown, so it does not first appear where it was last
        // time.
        webview->posicionar(retangulo_da_area(area));
        webview->mostrar();
        // An empty area hides the view: the keyboard stays with the shell page, where the seller
        // is typing (a sign-in, a dialog), never with a page nobody sees.
        if (area.largura >= 1 && area.altura >= 1) webview->focar();
    }
}

void Casca::notificar_da_pagina(const std::string& conta, const plataforma::NotificacaoDaPagina& notificacao) {
    auto estado = this->estado();
    if (!estado) return;
    // Its unread count still rides on the page's title; only the notice is kept back.
    if (silenciado(ajustes_.de(conta), agora_())) {
        registrar("[miru][casca] aviso da conta " + conta + " silenciado");
        return;
    }
    const std::string titulo = estado->com_registro(
        [&](abas::RegistroAbas& r) { return titulo_da_notificacao(r, conta, notificacao.titulo); });
    plataforma_.notificar(titulo, notificacao.corpo, [this, conta, clicar = notificacao.clicar] {
        mostrar_conta(conta);
        if (clicar) clicar();
    });
}

void Casca::mostrar_conta(const std::string& conta) {
    if (auto janela = plataforma_.janela(janelas::kCasca)) {
        janela->mostrar();
        janela->focar();
    }
    auto estado = this->estado();
    if (!estado) return;
    const bool aberta = estado->com_registro([&](abas::RegistroAbas& r) {
        if (!r.abas.contains(conta)) return false;
        r.ativa = conta;
        return true;
    });
    if (!aberta) return;
    aplicar_layout();
    anunciar_abas();
    plataforma_.emitir(kEventoAbrirConversa, nlohmann::json{{"contaId", conta}, {"origem", "aviso"}});
}

// Enters the registry itself, so callers call it once their own com_registro has returned. The
// window title and the summary callback follow from here too, so a registry change that skips this
// call leaves the list, the title and the summary behind.
void Casca::anunciar_abas() {
    auto estado = this->estado();
    if (!estado) return;
    const auto lista = estado->com_registro([](abas::RegistroAbas& r) { return r.lista(); });
    plataforma_.emitir(kEventoAbas, lista);
    resumir_se_mudou();
}

Resumo Casca::resumo() const {
    auto estado = this->estado();
    if (!estado) return {};
    return estado->com_registro([](abas::RegistroAbas& r) { return resumir(r); });
}

// The first call always passes, since there is no earlier summary to compare with. Later the
// window title is rewritten only when the unread total differs: going from 2 to 3 changes title
// and callback, while a change elsewhere in the summary reaches the callback alone. The field has
// no lock here, so calls need to stay on one thread.
void Casca::resumir_se_mudou() {
    Resumo atual = resumo();
    if (ultimo_resumo_ == atual) return;
    const bool titulo_mudou = !ultimo_resumo_ || ultimo_resumo_->nao_lidas != atual.nao_lidas;
    // Stored before anything is called, so a callback that leads back here with the same summary
    // stops at the comparison above.
    ultimo_resumo_ = atual;
    if (auto janela = plataforma_.janela(janelas::kCasca); janela && titulo_mudou)
        janela->definir_titulo(titulo_da_janela(atual));
    if (ao_resumir_) ao_resumir_(atual);
}

// A title that leaves the count as it was is ignored. With 3 unread stored, another title that
// yields 3 sends nothing, while one that yields 4 is stored and announced.
void Casca::ao_titulo_da_conta(const std::string& conta, const std::string& titulo) {
    auto estado = this->estado();
    if (!estado) return;
    const int nao_lidas = abas::nao_lidas_do_titulo(titulo);
    const bool mudou = estado->com_registro([&](abas::RegistroAbas& r) {
        auto it = r.abas.find(conta);
        if (it == r.abas.end() || it->second.nao_lidas == nao_lidas) return false;
        it->second.nao_lidas = nao_lidas;
        return true;
    });
    if (mudou) anunciar_abas();
}

namespace {
// The number's own digits from a `pronta` event; anything else is not a phone number.
std::optional<std::string> digitos_de_pronta(const nlohmann::json& mensagem) {
    const auto dados = mensagem.find("dados");
    if (dados == mensagem.end() || !dados->is_string()) return std::nullopt;
    const auto& texto = dados->get_ref<const std::string&>();
    // The whole text has to be digits, 1 to 20 of them: "12345" is accepted, "+12345" is refused.
    // A refused text leaves the number already stored in the tab untouched, while the state change
    // in the same message still applies.
    if (texto.empty() || texto.size() > 20) return std::nullopt;
    for (char c : texto)
        if (c < '0' || c > '9') return std::nullopt;
    return texto;
}

// The channel's word for why a number dropped: the page's last logout reason decides.
std::string motivo_da_queda(const canal::AlcasDoCanal& canal, const std::string& conta) {
    // A missing channel state or an unknown reason compares unequal to "account_locked", so
    // anything but that exact reason is reported as LOGOUT_REMOTO.
    const auto motivo = canal.estado_do_canal ? canal.estado_do_canal->motivo_de_saida(conta) : std::nullopt;
    return motivo == "account_locked" ? "BANIDO" : "LOGOUT_REMOTO";
}
}  // namespace

// Turns one page message into a tab state. Messages without a text `tipo`, or of a kind that maps
// to no state, are dropped without a trace. What the update needs is worked out before the
// registry callback, and logging, announcing and notifying wait until it has returned.
void Casca::ao_evento_da_pagina(const std::string& conta, const std::string& texto) {
    auto estado = this->estado();
    if (!estado) return;
    // With exceptions turned off, invalid JSON gives a discarded value, which is not an object, so
    // the next check covers both bad text and the wrong shape.
    const auto mensagem = nlohmann::json::parse(texto, nullptr, false);
    if (!mensagem.is_object()) return;
    const auto tipo = mensagem.find("tipo");
    if (tipo == mensagem.end() || !tipo->is_string()) return;
    const auto dados = mensagem.find("dados");
    const auto novo = abas::estado_do_evento(tipo->get_ref<const std::string&>(),
                                             dados == mensagem.end() ? nullptr : &*dados);
    if (!novo) return;
    const auto digitos = *novo == abas::EstadoAba::no_ar ? digitos_de_pronta(mensagem) : std::nullopt;
    // The reason is empty for every state but caiu. Because it is stored on each state change, a
    // tab that dropped as BANIDO and later returns to no_ar loses the old reason.
    const std::string motivo = *novo == abas::EstadoAba::caiu ? motivo_da_queda(estado->canal, conta) : "";
    std::string nome;
    bool mudou_estado = false;
    const bool mudou = estado->com_registro([&](abas::RegistroAbas& r) {
        auto it = r.abas.find(conta);
        if (it == r.abas.end()) return false;
        abas::Aba& aba = it->second;
        bool mudou_algo = false;
        // Number and state are compared separately: a repeated no_ar event with a different number
        // is announced but not logged as a state change. An event that alters neither ends without
        // any announcement.
        if (digitos && aba.numero != *digitos) {
            aba.numero = *digitos;
            mudou_algo = true;
        }
        if (aba.estado != *novo) {
            aba.estado = *novo;
            aba.motivo_de_saida = motivo;
            mudou_estado = mudou_algo = true;
            const auto posicao = std::find(r.ordem.begin(), r.ordem.end(), conta) - r.ordem.begin() + 1;
            // The name is taken while the entry is at hand, after any new number was stored,
            // because the notification is sent outside the callback.
            nome = abas::nome_para_mostrar(aba, static_cast<std::size_t>(posicao));
        }
        return mudou_algo;
    });
    if (!mudou) return;
    // One line per change: what support reads first when a number "does not connect".
    if (mudou_estado) registrar("[miru][casca] aba " + conta + ": " + std::string(abas::nome_do_estado(*novo)));
    anunciar_abas();
    // Depends on the state having changed, so a page that repeats the same drop does not notify
    // the seller again.
    if (mudou_estado && *novo == abas::EstadoAba::caiu) avisar_que_caiu(conta, nome, motivo);
}

void Casca::ao_processo_da_conta(const std::string& conta, webview::VigiaDaPagina::Situacao situacao,
                                 webview::MotivoDaParada motivo) {
    auto estado = this->estado();
    if (!estado) return;
    const bool parou = situacao == webview::VigiaDaPagina::Situacao::parou;
    const bool aberta = estado->com_registro([&](abas::RegistroAbas& r) {
        auto it = r.abas.find(conta);
        if (it == r.abas.end()) return false;
        it->second.estado = parou ? abas::EstadoAba::parou : abas::EstadoAba::conectando;
        it->second.motivo_da_parada = parou ? std::string(webview::nome_do_motivo(motivo)) : "";
        it->second.motivo_de_saida.clear();
        return true;
    });
    if (!aberta) return;
    // The page that was on the air is gone: the backend must not be told ATIVA again on its
    // next connection, and hears CONECTANDO until the new page says more.
    canal::informar_conectando(estado->canal, conta);
    anunciar_abas();
}

// A number that drops is told at once, wherever the seller is looking; its click leads to the
// tab, whose conversation area shows the QR code to connect it again.
void Casca::avisar_que_caiu(const std::string& conta, const std::string& nome, const std::string& motivo) {
    const char* corpo = motivo == "BANIDO" ? "O WhatsApp bloqueou este numero"
                                           : "O WhatsApp encerrou a sessao neste computador";
    plataforma_.notificar("O numero " + nome + " saiu do ar", corpo, [this, conta] { mostrar_conta(conta); });
}

Resultado<void> Casca::remover(const std::string& conta, bool deslogar) {
    auto estado = this->estado();
    std::optional<std::filesystem::path> pasta_da_aba;
    if (estado)
        estado->com_registro([&](abas::RegistroAbas& r) {
            if (auto it = r.abas.find(conta); it != r.abas.end()) pasta_da_aba = it->second.pasta_de_perfil;
        });
    if (pasta_da_aba) registrar("[miru][casca] aba " + conta + " removida" + (deslogar ? " com deslogar" : ""));
    // An open tab's profile is owed from now on (the list survives a crash, or a browser that never
    // lets go) and deleted once the view's browser has let go of its files. An id without a tab
    // has no view holding anything: the folder its name gives is tried at once, and one that is
    // not there is logged like any failed deletion. The app's own views keep theirs.
    std::function<void()> apagar;
    if (deslogar && pasta_da_aba) {
        perfis_a_apagar_.anotar(*pasta_da_aba);
        apagar = [this, pasta = *pasta_da_aba] { perfil_liberado(pasta); };
    } else if (deslogar && !rotulo_do_app(conta)) {
        auto pasta = pasta_da_conta(pasta_local_, plataforma_.pasta_temporaria(), conta,
                                    [this](const std::filesystem::path& p) {
                                        return pasta_em_uso(p) || perfis_a_apagar_.anotado(p);
                                    });
        // Already owed: it goes when its browser lets go, as for the tab it was.
        if (!perfis_a_apagar_.anotado(pasta))
            apagar = [this, pasta = std::move(pasta)] { perfis_a_apagar_.apagar(pasta); };
    }
    std::erase_if(esperando_o_perfil_, [&](const AberturaEsperando& a) { return a.conta == conta; });
    if (!rotulo_do_app(conta)) {
        if (auto webview = plataforma_.webview(conta)) {
            if (apagar) webview->ao_liberar_perfil(std::exchange(apagar, nullptr));
            webview->fechar();
        }
        plataforma_.no_fio_da_ui([this, conta] { webviews_.esquecer(conta); });
    }
    if (estado) estado->com_registro([&](abas::RegistroAbas& r) { r.remover(conta); });
    // Signed out of this machine: nothing of the number is kept (a tab only closed keeps them).
    if (deslogar) ajustes_.esquecer(conta);
    if (apagar) apagar();  // no view held it
    aplicar_layout();
    anunciar_abas();
    return sucesso();
}

bool Casca::pasta_em_uso(const std::filesystem::path& pasta) const {
    auto estado = this->estado();
    if (!estado) return false;
    return estado->com_registro([&](abas::RegistroAbas& r) {
        return std::any_of(r.abas.begin(), r.abas.end(),
                           [&](const auto& par) { return mesma_pasta(par.second.pasta_de_perfil, pasta); });
    });
}

void Casca::perfil_liberado(const std::filesystem::path& pasta) {
    // Late: the number may have been opened again on a fresh login meanwhile, which stays.
    if (perfis_a_apagar_.anotado(pasta) && !pasta_em_uso(pasta)) perfis_a_apagar_.apagar(pasta);
    std::vector<AberturaEsperando> prontas;
    std::erase_if(esperando_o_perfil_, [&](AberturaEsperando& a) {
        if (!mesma_pasta(a.pasta, pasta)) return false;
        prontas.push_back(std::move(a));
        return true;
    });
    // From the UI queue: this may run inside the runtime's own event.
    for (auto& a : prontas)
        plataforma_.no_fio_da_ui([this, a = std::move(a)] {
            if (auto aberta = abrir_aba(a.conta, a.apelido); !aberta)
                registrar("[miru][casca] aba " + a.conta + " nao aberta: " + aberta.erro());
        });
}

Resultado<void> Casca::ativar(const std::string& conta) {
    auto estado = this->estado();
    if (!estado) return erro(kErroSemCasca);
    const bool aberta = estado->com_registro([&](abas::RegistroAbas& r) {
        if (!r.abas.contains(conta)) return false;
        r.ativa = conta;
        return true;
    });
    if (!aberta) return erro("numero nao esta aberto");
    aplicar_layout();
    anunciar_abas();
    return sucesso();
}

int Casca::cor_livre(const std::string& para) const {
    int usos[kCores] = {};
    if (auto estado = this->estado())
        estado->com_registro([&](abas::RegistroAbas& r) {
            for (const auto& [id, aba] : r.abas)
                if (id != para) ++usos[static_cast<unsigned>(aba.cor) % kCores];
        });
    return static_cast<int>(std::min_element(std::begin(usos), std::end(usos)) - std::begin(usos));
}

void Casca::aplicar_ajustes_na_vista(const std::string& conta, const AjustesDoNumero& ajustes) {
    if (rotulo_do_app(conta)) return;
    auto webview = plataforma_.webview(conta);
    if (!webview) return;
    webview->definir_zoom(ajustes.zoom / 100.0);
    webview->silenciar(silenciado(ajustes, agora_()));
}

void Casca::ajustar(const std::string& conta, const std::function<void(AjustesDoNumero&)>& mudar) {
    auto estado = this->estado();
    if (!estado) return;
    const bool aberta = estado->com_registro([&](abas::RegistroAbas& r) { return r.abas.contains(conta); });
    if (!aberta) return;
    AjustesDoNumero ajustes = ajustes_.de(conta);
    mudar(ajustes);
    ajustes_.definir(conta, ajustes);
    estado->com_registro([&](abas::RegistroAbas& r) {
        if (auto it = r.abas.find(conta); it != r.abas.end()) {
            it->second.cor = ajustes.cor.value_or(it->second.cor);
            it->second.zoom = ajustes.zoom;
            it->second.silencio_ate = ajustes.silencio_ate;
        }
    });
    aplicar_ajustes_na_vista(conta, ajustes);
    vigiar_silencio(conta, ajustes);
    anunciar_abas();
}

void Casca::vigiar_silencio(const std::string& conta, const AjustesDoNumero& ajustes) {
    if (!agendar_ || !ajustes.silencio_ate || *ajustes.silencio_ate == kSilencioSemFim) return;
    const auto falta = std::max<std::int64_t>(*ajustes.silencio_ate - agora_(), 0);
    agendar_(std::chrono::milliseconds(falta), [this, conta, ate = *ajustes.silencio_ate] {
        // Only the quiet this timer was set for: the seller may have changed it since.
        if (ajustes_.de(conta).silencio_ate == ate)
            ajustar(conta, [](AjustesDoNumero& a) { a.silencio_ate.reset(); });
    });
}

void Casca::mudar_zoom(const std::string& conta, int passos) {
    int zoom = kZoomNormal;
    ajustar(conta, [&](AjustesDoNumero& a) {
        a.zoom = passos == 0 ? kZoomNormal : zoom_com_passo(a.zoom, passos);
        zoom = a.zoom;
    });
    registrar("[miru][casca] texto de " + conta + " em " + std::to_string(zoom) + "%");
    plataforma_.emitir(kEventoZoom, nlohmann::json{{"contaId", conta}, {"zoom", zoom}});
}

void Casca::ir_pelo_teclado(const std::string& conta) {
    if (!ativar(conta)) return;
    // The page shows the conversation area (it may be on another screen) and the keyboard goes
    // on into the number's composer, where the seller goes on typing.
    plataforma_.emitir(kEventoAbrirConversa, nlohmann::json{{"contaId", conta}, {"origem", "teclado"}});
    webviews_.executar(conta, "window.miruApi && window.miruApi.focarEscrita && window.miruApi.focarEscrita();");
}

bool Casca::ao_teclar(const plataforma::TeclaPressionada& tecla) {
    auto estado = this->estado();
    if (!estado) return false;
    auto [ordem, ativa, numa_conta] = estado->com_registro([&](abas::RegistroAbas& r) {
        std::vector<std::string> ids;
        for (const auto& id : r.ordem)
            if (r.abas.contains(id)) ids.push_back(id);
        return std::make_tuple(std::move(ids), r.ativa, r.abas.contains(tecla.rotulo));
    });
    const auto atalho = atalho_da_tecla(tecla, numa_conta && !rotulo_do_app(tecla.rotulo));
    if (!atalho) return false;
    const auto n = static_cast<std::ptrdiff_t>(ordem.size());
    const auto aqui = ativa ? std::find(ordem.begin(), ordem.end(), *ativa) - ordem.begin() : n;
    switch (atalho->acao) {
        case AcaoDoAtalho::ir_para:
            if (atalho->posicao < n) ir_pelo_teclado(ordem[static_cast<std::size_t>(atalho->posicao)]);
            break;
        case AcaoDoAtalho::ultima:
            if (n > 0) ir_pelo_teclado(ordem.back());
            break;
        case AcaoDoAtalho::proxima:
            if (n > 0) ir_pelo_teclado(ordem[static_cast<std::size_t>(aqui >= n ? 0 : (aqui + 1) % n)]);
            break;
        case AcaoDoAtalho::anterior:
            if (n > 0) ir_pelo_teclado(ordem[static_cast<std::size_t>(aqui >= n ? n - 1 : (aqui + n - 1) % n)]);
            break;
        case AcaoDoAtalho::nova: {
            const auto conta = auth::novo_uuid_v4();
            if (auto aberta = abrir_aba(conta, std::nullopt); !aberta)
                registrar("[miru][casca] numero novo pelo teclado nao aberto: " + aberta.erro());
            else
                plataforma_.emitir(kEventoAbrirConversa, nlohmann::json{{"contaId", conta}, {"origem", "teclado"}});
            break;
        }
        case AcaoDoAtalho::aumentar_texto: mudar_zoom(tecla.rotulo, +1); break;
        case AcaoDoAtalho::diminuir_texto: mudar_zoom(tecla.rotulo, -1); break;
        case AcaoDoAtalho::texto_normal: mudar_zoom(tecla.rotulo, 0); break;
        case AcaoDoAtalho::mostrar_atalhos: plataforma_.emitir(kEventoAtalhos, nlohmann::json::object()); break;
    }
    return true;
}

canal::OperacoesDeRoteamento Casca::operacoes_de_roteamento() {
    canal::OperacoesDeRoteamento operacoes;
    operacoes.abrir_aba = [this](const std::string& conta) { return abrir_aba_de_outro_fio(conta); };
    operacoes.executar_na_conta = [this](const std::string& conta, const std::string& script) {
        webviews_.executar(conta, script);
    };
    operacoes.executar_comando = [this](const std::string& conta, const std::string& id,
                                        const plataforma::ChamadaNaPagina& chamada) {
        webviews_.executar_comando(conta, id, chamada);
    };
    operacoes.no_fio_da_ui = [this](std::function<void()> tarefa) {
        return plataforma_.no_fio_da_ui(std::move(tarefa));
    };
    return operacoes;
}

}  // namespace miru::casca

namespace miru::casca {

namespace {
// A WhatsApp chat id: digits (and a group's "-"), then "@c.us", "@g.us" or "@lid". Nothing else
// goes into the page's script.
bool id_de_conversa(const std::string& id) {
    const auto arroba = id.find('@');
    if (arroba == 0 || arroba == std::string::npos || id.size() > 64) return false;
    const std::string dominio = id.substr(arroba + 1);
    if (dominio != "c.us" && dominio != "g.us" && dominio != "lid") return false;
    return std::all_of(id.begin(), id.begin() + static_cast<std::ptrdiff_t>(arroba),
                       [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

// One item that is not text refuses the whole list, so callers never see part of it. An empty
// array is accepted and gives an empty list.
Resultado<std::vector<std::string>> argumento_lista_de_textos(const json& argumentos, const char* nome) {
    auto it = argumentos.find(nome);
    if (it == argumentos.end()) return erro(std::string("argumento ausente: ") + nome);
    if (!it->is_array()) return erro(std::string("argumento ") + nome + " precisa ser lista de textos");
    std::vector<std::string> lista;
    for (const auto& item : *it) {
        if (!item.is_string()) return erro(std::string("argumento ") + nome + " precisa ser lista de textos");
        lista.push_back(item.get<std::string>());
    }
    return lista;
}
}  // namespace

// Host commands of the tabs; UI thread. A missing or mistyped argument is refused before the
// command runs.
void Casca::registrar_comandos(ComandosDoHost& comandos) {
    comandos.registrar("abas_listar", [this](const json&) -> Resultado<json> {
        auto estado = this->estado();
        if (!estado) return erro(kErroSemCasca);
        return estado->com_registro([](abas::RegistroAbas& r) { return r.lista(); });
    });

    comandos.registrar("aba_ativar", [this](const json& args) -> Resultado<json> {
        auto conta = argumento_texto(args, "contaId");
        if (!conta) return erro(conta.erro());
        if (auto ativada = ativar(*conta); !ativada) return erro(ativada.erro());
        return json(nullptr);
    });

    // A waiting contact's bubble: the number's tab comes forward with that conversation open in
    // its page (once the page can: before that it simply shows the page).
    comandos.registrar("aba_abrir_conversa", [this](const json& args) -> Resultado<json> {
        auto conta = argumento_texto(args, "contaId");
        if (!conta) return erro(conta.erro());
        auto conversa = argumento_texto(args, "conversaId");
        if (!conversa) return erro(conversa.erro());
        if (!id_de_conversa(*conversa)) return erro("conversaId invalido");
        if (auto ativada = ativar(*conta); !ativada) return erro(ativada.erro());
        webviews_.executar(*conta, "window.miruApi && Promise.resolve().then(function () { return window.miruApi.abrirConversa(" +
                                       json(*conversa).dump() + "); }).catch(function () {});");
        return json(nullptr);
    });

    // A waiting contact's number that has no tab here: the seller opens it from the home, by the
    // backend's id and named as the backend names it (an open tab only comes forward).
    comandos.registrar("aba_abrir", [this](const json& args) -> Resultado<json> {
        auto conta = argumento_texto(args, "contaId");
        if (!conta) return erro(conta.erro());
        auto apelido = argumento_texto(args, "apelido");
        if (!apelido) return erro(apelido.erro());
        if (conta->empty()) return erro("contaId vazio");
        if (auto aberta = abrir_aba(*conta, *apelido); !aberta) return erro(aberta.erro());
        return json(nullptr);
    });

    comandos.registrar("aba_adicionar", [this](const json&) -> Resultado<json> {
        auto aberta = abrir_aba(auth::novo_uuid_v4(), std::nullopt);
        if (!aberta) return erro(aberta.erro());
        return json(nullptr);
    });

    comandos.registrar("aba_remover", [this](const json& args) -> Resultado<json> {
        auto conta = argumento_texto(args, "contaId");
        if (!conta) return erro(conta.erro());
        auto deslogar = argumento_booleano(args, "deslogar");
        if (!deslogar) return erro(deslogar.erro());
        auto removida = remover(*conta, *deslogar);
        if (!removida) return erro(removida.erro());
        return json(nullptr);
    });

    // "Recarregar a página": the seller's own reload of an account's page, also one that stopped.
    comandos.registrar("aba_recarregar", [this](const json& args) -> Resultado<json> {
        auto conta = argumento_texto(args, "contaId");
        if (!conta) return erro(conta.erro());
        if (!webviews_.recarregar(*conta)) return erro("numero nao esta aberto");
        return json(nullptr);
    });

    comandos.registrar("aba_apelidar", [this](const json& args) -> Resultado<json> {
        auto conta = argumento_texto(args, "contaId");
        if (!conta) return erro(conta.erro());
        auto apelido = argumento_texto(args, "apelido");
        if (!apelido) return erro(apelido.erro());
        auto estado = this->estado();
        if (!estado) return erro(kErroSemCasca);
        estado->com_registro([&](abas::RegistroAbas& r) {
            if (auto it = r.abas.find(*conta); it != r.abas.end()) it->second.apelido = *apelido;
        });
        anunciar_abas();
        return json(nullptr);
    });

    // "Cor" in the tab's menu: one of the palette's colours.
    comandos.registrar("aba_colorir", [this](const json& args) -> Resultado<json> {
        auto conta = argumento_texto(args, "contaId");
        if (!conta) return erro(conta.erro());
        auto cor = argumento_numero(args, "cor");
        if (!cor) return erro(cor.erro());
        if (!(*cor >= 0 && *cor < kCores) || *cor != std::floor(*cor)) return erro("cor invalida");
        if (!estado()) return erro(kErroSemCasca);
        ajustar(*conta, [c = static_cast<int>(*cor)](AjustesDoNumero& a) { a.cor = c; });
        return json(nullptr);
    });

    // "Silenciar avisos": for an hour ("1h"), eight ("8h"), until turned back on ("sempre"), or
    // back on ("nao"). Its unread count goes on; a number that drops is told all the same.
    comandos.registrar("aba_silenciar", [this](const json& args) -> Resultado<json> {
        auto conta = argumento_texto(args, "contaId");
        if (!conta) return erro(conta.erro());
        auto por = argumento_texto(args, "por");
        if (!por) return erro(por.erro());
        constexpr std::int64_t hora = 60 * 60 * 1000;
        std::optional<std::int64_t> ate;
        if (*por == "1h") ate = agora_() + hora;
        else if (*por == "8h") ate = agora_() + 8 * hora;
        else if (*por == "sempre") ate = kSilencioSemFim;
        else if (*por != "nao") return erro("silencio invalido: " + *por);
        if (!estado()) return erro(kErroSemCasca);
        ajustar(*conta, [&](AjustesDoNumero& a) { a.silencio_ate = ate; });
        return json(nullptr);
    });

    comandos.registrar("aba_reordenar", [this](const json& args) -> Resultado<json> {
        auto ordem = argumento_lista_de_textos(args, "ordem");
        if (!ordem) return erro(ordem.erro());
        auto estado = this->estado();
        if (!estado) return erro(kErroSemCasca);
        const bool valida = estado->com_registro([&](abas::RegistroAbas& r) {
            if (!r.permutacao_valida(*ordem)) return false;
            r.ordem = *ordem;
            return true;
        });
        if (!valida) return erro("ordem invalida (nao e uma permutacao das abas abertas)");
        anunciar_abas();
        return json(nullptr);
    });

    comandos.registrar("casca_definir_area_conversa", [this](const json& args) -> Resultado<json> {
        double valores[4];
        const char* nomes[4] = {"x", "y", "largura", "altura"};
        for (int i = 0; i < 4; ++i) {
            auto valor = argumento_numero(args, nomes[i]);
            if (!valor) return erro(valor.erro());
            valores[i] = *valor;
        }
        auto estado = this->estado();
        if (!estado) return erro(kErroSemCasca);
        estado->com_area([&](AreaConversa& a) { a = {valores[0], valores[1], valores[2], valores[3]}; });
        aplicar_layout();
        return json(nullptr);
    });
}

}  // namespace miru::casca
