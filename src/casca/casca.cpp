#include "casca/casca.h"

#include "auth/armazem.h"
#include "casca/pasta_da_conta.h"
#include "comum/log.h"
#include "servicos/ambiente.h"
#include "servicos/janelas.h"

namespace miru::casca {

std::string argumentos_com_proxy(const std::string& proxy) {
    return "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --proxy-server=" + proxy;
}

Casca::Casca(plataforma::Plataforma& plataforma, std::optional<std::filesystem::path> pasta_de_dados,
             std::span<const ArquivoEmbutido> scripts)
    : plataforma_(plataforma), pasta_de_dados_(std::move(pasta_de_dados)),
      webviews_(plataforma, scripts, [this](const std::string& conta, const std::string& texto) {
          ao_evento_da_pagina(conta, texto);
      }) {}

void Casca::criar_estado(std::optional<std::string> argumentos,
                         std::optional<plataforma::CredenciaisBasicas> credenciais,
                         canal::AlcasDoCanal canal) {
    std::lock_guard guarda(trava_do_estado_);
    if (estado_) return;
    estado_ = std::make_shared<EstadoCasca>(std::move(argumentos), std::move(credenciais), std::move(canal));
}

std::shared_ptr<EstadoCasca> Casca::estado() const {
    std::lock_guard guarda(trava_do_estado_);
    return estado_;
}

namespace {
// The address must parse as a URL: a scheme, "://" and a host.
bool url_valida(const std::string& url) {
    const auto separador = url.find("://");
    if (separador == std::string::npos || separador == 0) return false;
    const auto host = url.substr(separador + 3, url.find_first_of("/?#", separador + 3) - separador - 3);
    if (host.empty() || host.front() == ':') return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ') return false;
    return true;
}
}  // namespace

Resultado<void> Casca::abrir_aba(const std::string& conta, const std::optional<std::string>& apelido) {
    auto estado = this->estado();
    if (!estado) return sucesso();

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

    const auto pasta = pasta_da_conta(pasta_de_dados_, plataforma_.pasta_temporaria(), conta);
    const AreaConversa area = estado->com_area([](AreaConversa& a) { return a; });
    const std::string url = ambiente::endereco_whatsapp();
    if (!url_valida(url)) return erro("URL do WhatsApp Web invalida");

    plataforma::OpcoesWebview opcoes;
    opcoes.rotulo = conta;
    opcoes.url = url;
    opcoes.pasta_de_perfil = pasta;
    opcoes.argumentos_do_navegador = estado->argumentos_do_navegador;
    opcoes.retangulo = {area.x, area.y, area.largura, area.altura};
    auto webview = plataforma_.criar_webview(janelas::kCasca, opcoes);
    if (!webview) return erro(webview.erro());

    const bool na_fila = plataforma_.no_fio_da_ui(
        [this, conta, credenciais = estado->credenciais_do_proxy, canal = estado->canal] {
            webviews_.ligar(conta, credenciais, canal);
        });
    if (!na_fila) return erro("a interface nao aceita mais tarefas");

    estado->com_registro([&](abas::RegistroAbas& r) {
        if (!r.abas.contains(conta)) r.ordem.push_back(conta);
        r.abas[conta] = abas::Aba{conta, apelido.value_or(conta), pasta, abas::EstadoAba::conectando};
        r.ativa = conta;
    });
    aplicar_layout();
    anunciar_abas();
    return sucesso();
}

Resultado<void> Casca::abrir_aba_de_outro_fio(const std::string& conta) {
    return espera_da_ui_.executar(
        [this](std::function<void()> tarefa) { return plataforma_.no_fio_da_ui(std::move(tarefa)); },
        [this, conta] { return abrir_aba(conta, std::nullopt); });
}

void Casca::encerrar() { espera_da_ui_.liberar(); }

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
        webview->posicionar({area.x, area.y, area.largura, area.altura});
        webview->mostrar();
        webview->focar();
    }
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
    plataforma_.emitir(kEventoAbrirConversa, nlohmann::json{{"contaId", conta}});
}

void Casca::anunciar_abas() {
    auto estado = this->estado();
    if (!estado) return;
    const auto lista = estado->com_registro([](abas::RegistroAbas& r) { return r.lista(); });
    plataforma_.emitir(kEventoAbas, lista);
}

void Casca::ao_evento_da_pagina(const std::string& conta, const std::string& texto) {
    auto estado = this->estado();
    if (!estado) return;
    const auto mensagem = nlohmann::json::parse(texto, nullptr, false);
    if (!mensagem.is_object()) return;
    const auto tipo = mensagem.find("tipo");
    if (tipo == mensagem.end() || !tipo->is_string()) return;
    const auto dados = mensagem.find("dados");
    const auto novo = abas::estado_do_evento(tipo->get_ref<const std::string&>(),
                                             dados == mensagem.end() ? nullptr : &*dados);
    if (!novo) return;
    const bool mudou = estado->com_registro([&](abas::RegistroAbas& r) {
        auto it = r.abas.find(conta);
        if (it == r.abas.end() || it->second.estado == *novo) return false;
        it->second.estado = *novo;
        return true;
    });
    if (!mudou) return;
    // One line per change: what support reads first when a number "does not connect".
    registrar("[miru][casca] aba " + conta + ": " + std::string(abas::nome_do_estado(*novo)));
    anunciar_abas();
}

Resultado<void> Casca::remover(const std::string& conta, bool deslogar) {
    if (auto webview = plataforma_.webview(conta)) webview->fechar();
    plataforma_.no_fio_da_ui([this, conta] { webviews_.esquecer(conta); });
    if (auto estado = this->estado())
        estado->com_registro([&](abas::RegistroAbas& r) { r.remover(conta); });
    if (deslogar) {
        const auto pasta = pasta_da_conta(pasta_de_dados_, plataforma_.pasta_temporaria(), conta);
        std::error_code falha;
        if (!std::filesystem::exists(pasta, falha) && !falha)
            falha = std::make_error_code(std::errc::no_such_file_or_directory);
        else if (!falha)
            std::filesystem::remove_all(pasta, falha);
        if (falha)
            registrar("[miru][casca] nao apaguei a pasta de " + pasta.string() + ": " + falha.message());
    }
    aplicar_layout();
    anunciar_abas();
    return sucesso();
}

canal::OperacoesDeRoteamento Casca::operacoes_de_roteamento() {
    canal::OperacoesDeRoteamento operacoes;
    operacoes.abrir_aba = [this](const std::string& conta) { return abrir_aba_de_outro_fio(conta); };
    operacoes.executar_na_conta = [this](const std::string& conta, const std::string& script) {
        webviews_.executar(conta, script);
    };
    operacoes.no_fio_da_ui = [this](std::function<void()> tarefa) {
        return plataforma_.no_fio_da_ui(std::move(tarefa));
    };
    return operacoes;
}

}  // namespace miru::casca

namespace miru::casca {

namespace {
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
        auto estado = this->estado();
        if (!estado) return erro(kErroSemCasca);
        const bool aberta = estado->com_registro([&](abas::RegistroAbas& r) {
            if (!r.abas.contains(*conta)) return false;
            r.ativa = *conta;
            return true;
        });
        if (!aberta) return erro("numero nao esta aberto");
        aplicar_layout();
        anunciar_abas();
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
