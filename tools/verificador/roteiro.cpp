/*
 * Walks a real client through a checklist against servers run inside this process: a simulated
 * backend, a relay in front of its channel and a password proxy. preparar builds a fresh folder,
 * the servers and the client's environment; the steps then act through the window or the backend's
 * control object and judge by pixels, logs, files and messages. They share one client and one
 * Relatorio, and several rely on the state an earlier one left, so the order in percorrer matters.
 * Every path through percorrer ends in terminar, which closes, cleans up and gives the exit code.
 */
#include "verificador/roteiro.h"

#include "verificador/texto.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>

#include <sodium.h>

#include "backend-dev/backend.h"
#include "backend-dev/servidor.h"
#include "servicos/arquivos_embutidos.h"
#include "verificador/controle.h"
#include "verificador/navegador.h"
#include "verificador/pergunta.h"
#include "verificador/processo.h"
#include "verificador/rede.h"
#include "verificador/relatorio.h"
#include "verificador/sistema.h"
#include "verificador/tela.h"

namespace miru {
std::span<const ArquivoEmbutido> whatsapp_simulado();
}

namespace miru::verificador {

namespace fs = std::filesystem;

namespace {

// Serves twice: preparar asks for the channel token of this user and entrar_na_pagina signs in
// with the same address, so channel and page belong to one user.
constexpr const char* kEmail = "vera@aurora.demo";
constexpr const char* kSenha = "miru-demo-2025";
// The order counts: index 0 is the first tab, has the first colour and is the one deslogar
// removes; index 1, opened last, is the one permissoes listens to.
constexpr const char* kContas[] = {"verificador-1", "verificador-2"};
// Goes into the simulated page's address and into the total nao_lidas expects, so both sides
// change together.
constexpr int kNaoLidasPorConta = 3;
// Has to stay above the version of the client being checked, or the manifest would offer nothing
// newer; atualizacao also looks for this text in the client's log.
constexpr const char* kVersaoPublicada = "99.0.0";
// Must stay equal to the address behind the page's stripe, because link searches the browser's
// file for exactly this text.
constexpr const char* kLinkDoCliente = "https://loja.exemplo/produto?id=7";
// Points of the 1280x800 shell window, in its logical pixels: the page's "Entrar", the side
// menu's "Conversa", the target=_blank stripe of the simulated page over the conversation area,
// the first tab's menu and its last item ("Remover e sair do WhatsApp", which asks first: Tab from
// "Cancelar" to the confirmation, then Return), past the menu's colours and quiet; the strip that
// names the number over the conversation.
constexpr int kEntrar[] = {323, 502};
constexpr int kConversa[] = {90, 170};
// Used in two ways: conta_fora_da_area reads the colour here and link clicks here, so the point
// must lie on the stripe for both.
constexpr int kFaixaDoLink[] = {760, 420};
// The tab shows its number, state and unread badge before the menu button.
constexpr int kMenuDaAba[] = {492, 23};
constexpr int kRemoverESair[] = {384, 424};
constexpr int kFaixaDoNumero[] = {1100, 60};
// The first two colours of the numbers' palette (ui/src/abas/cores.ts), in opening order.
constexpr Cor kCorDoNumero[] = {{0xD9, 0x2D, 0x3F}, {0xCF, 0x6A, 0x00}};

void pausa(double segundos) { std::this_thread::sleep_for(std::chrono::duration<double>(segundos)); }

// Polls the condition about every 0.2 s and tells whether it came true in time. The condition is
// tested before the clock, so it runs at least once even with zero seconds, and one met during the
// last pause still counts. It runs on the calling thread, so a slow condition can stretch the wait
// past the limit.
bool esperar(const std::function<bool()>& condicao, double segundos) {
    const auto fim = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
    for (;;) {
        if (condicao()) return true;
        if (std::chrono::steady_clock::now() >= fim) return false;
        pausa(0.2);
    }
}

// A file that does not exist yet reads as empty text, which lets the steps poll navegador.txt and
// the logs before anything is written. Each call starts from the beginning, so callers see
// everything logged so far, not just what is new.
std::string ler(const fs::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    std::ostringstream texto;
    texto << entrada.rdbuf();
    return texto.str();
}

// Counts occurrences that do not overlap: "aaaa" holds "aa" twice, at 0 and 2, as the search goes
// on after each hit. trecho must not be empty, or the search would never move forward.
std::size_t contar(const std::string& texto, const std::string& trecho) {
    std::size_t n = 0;
    for (auto p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + trecho.size())) ++n;
    return n;
}

// Keeps the order of the text, so front() is the oldest matching line and back() the newest.
std::vector<std::string> linhas_com(const std::string& texto, const std::string& trecho) {
    std::vector<std::string> achadas;
    std::istringstream entrada(texto);
    for (std::string linha; std::getline(entrada, linha);)
        if (linha.find(trecho) != std::string::npos) achadas.push_back(linha);
    return achadas;
}

// Gives failure messages a last clue: the newest line that carries the client's own mark, or a
// fixed phrase when there is none.
std::string ultima_linha_do_cliente(const std::string& texto) {
    auto linhas = linhas_com(texto, "[miru]");
    return linhas.empty() ? "(o log do cliente esta vazio)" : linhas.back();
}

// Gives two characters for each byte: 12 bytes need a buffer of 25, since sodium_bin2hex also
// writes a final NUL, and pop_back leaves the 24 digits. sodium_init must have run before, which
// verificar sees to.
std::string hexadecimal_aleatorio(std::size_t bytes) {
    std::vector<unsigned char> b(bytes);
    randombytes_buf(b.data(), b.size());
    std::string saida(bytes * 2 + 1, '\0');
    sodium_bin2hex(saida.data(), saida.size(), b.data(), b.size());
    saida.pop_back();
    return saida;
}

Resultado<void> extrair_whatsapp(const fs::path& pasta) {
    for (const auto& arquivo : whatsapp_simulado()) {
        auto conteudo = descomprimir(arquivo);
        if (!conteudo) return erro("pagina simulada corrompida: " + std::string(arquivo.caminho));
        // The first character is dropped because a path beginning with a slash would replace pasta
        // in the join instead of being added to it: "/a/b.js" has to become a/b.js under pasta.
        const fs::path destino = pasta / fs::path(std::string(arquivo.caminho.substr(1)));
        // The error is not tested on its own: without the folder the write below fails, and that
        // message names the file.
        std::error_code falha;
        fs::create_directories(destino.parent_path(), falha);
        std::ofstream saida(destino, std::ios::binary | std::ios::trunc);
        if (!(saida << *conteudo)) return erro("nao consegui gravar " + texto(destino));
    }
    return sucesso();
}

// Everything one run holds, in the order it is taken down.
class Execucao {
public:
    // opcoes_ is a reference, so the options must outlive this object; in verificar they belong to
    // the caller and do.
    Execucao(const OpcoesDoRoteiro& opcoes, fs::path raiz) : opcoes_(opcoes), raiz_(std::move(raiz)) {}

    int percorrer();

private:
    bool preparar();
    bool abrir_cliente();
    bool entrar_na_pagina();
    void duas_contas();
    void comandos();
    void nao_lidas();
    void permissoes();
    void download();
    void link();
    void atalhos();
    void teclado_depois_de_sair();
    void segundo_inicio();
    void janela_movida();
    void atualizacao();
    void perguntas();
    void perguntar(const std::string& item, const std::vector<std::string>& instrucoes, const std::string& pergunta);
    bool faixa_de(const JanelaVista& janela, int n);
    void conta_na_area(const JanelaVista& janela);
    std::optional<std::string> conta_fora_da_area(const JanelaVista& janela);
    void queda_do_canal();
    void proxy();
    void deslogar();
    int terminar();

    std::string log_do_cliente() const { return ler(raiz_ / "cliente.log"); }
    std::string log_do_backend() const { return ler(raiz_ / "backend.log"); }
    std::optional<JanelaVista> casca();
    bool ha_mensagem(const std::string& conta, const std::string& tipo, const std::string& trecho);
    std::vector<std::string> relatos(const std::string& conta);
    bool esperar_relato(const std::string& conta, const std::string& inicio, double segundos, std::string* achado = nullptr);

    const OpcoesDoRoteiro& opcoes_;
    fs::path raiz_;
    Relatorio relatorio_;
    Preparo preparo_;
    Ambiente ambiente_;
    std::unique_ptr<Tela> tela_;
    // servidor_ and controle_ are built on this object, so it is declared before them: members are
    // destroyed in reverse order, and the backend goes after both.
    std::unique_ptr<simulador::Backend> backend_;
    std::unique_ptr<simulador::Servidor> servidor_;
    std::unique_ptr<Controle> controle_;
    std::unique_ptr<Retransmissor> retransmissor_;
    std::unique_ptr<ProxyComSenha> proxy_;
    // Null until a process has started. terminar takes that as the sign of whether a client ran
    // when it decides what to delete and what to keep.
    std::unique_ptr<Processo> cliente_;
    // Set only when duas_contas gets to its end; percorrer stops the run if it is still false.
    bool contas_no_ar_ = false;
};

// The shell window: the tray's icon window has the same title, so the largest one of that title.
std::optional<JanelaVista> Execucao::casca() {
    std::optional<JanelaVista> achada;
    // "MIRU (" lets the title match once it carries the unread count. "MIRU Cliente", the title of
    // the missing runtime's dialog, matches neither form, so abrir_cliente can tell the two apart.
    for (auto& j : tela_->janelas(cliente_->id()))
        if ((j.titulo == "MIRU" || j.titulo.starts_with("MIRU (")) &&
            (!achada || j.largura * j.altura > achada->largura * achada->altura))
            achada = j;
    return achada;
}

// Searches the JSON text of the whole message, not one field, so a fragment such as "ATIVA" counts
// wherever it stands in it.
bool Execucao::ha_mensagem(const std::string& conta, const std::string& tipo, const std::string& trecho) {
    for (const auto& m : controle_->mensagens("contaId=" + conta + "&tipo=" + tipo))
        if (m.contains("mensagem") && m["mensagem"].dump().find(trecho) != std::string::npos) return true;
    return false;
}

// What the boundary page of the simulated WhatsApp tells of itself, as incoming messages.
std::vector<std::string> Execucao::relatos(const std::string& conta) {
    std::vector<std::string> textos;
    for (const auto& m : controle_->mensagens("contaId=" + conta + "&tipo=mensagem")) {
        // A record without "mensagem" gives an empty object here, which the test below simply
        // passes over.
        const auto& msg = m.value("mensagem", json::object());
        if (msg.contains("texto") && msg["texto"].is_string() && msg["texto"].get<std::string>().starts_with("relato "))
            textos.push_back(msg["texto"].get<std::string>().substr(7));
    }
    return textos;
}

// Waits for a report that begins with inicio and hands back the whole of it through achado, so
// that the caller can judge what follows the equals sign. achado is left untouched when the time
// runs out.
bool Execucao::esperar_relato(const std::string& conta, const std::string& inicio, double segundos, std::string* achado) {
    return esperar([&] {
        for (const auto& r : relatos(conta))
            if (r.starts_with(inicio)) {
                if (achado) *achado = r;
                return true;
            }
        return false;
    }, segundos);
}

// Puts everything in place before the client exists, because its environment is fixed when it
// starts. By the time this returns false the reason is already in the report, and the caller only
// has to go to terminar.
bool Execucao::preparar() {
    // log_do_backend reads this file and entrar_na_pagina waits for request lines in it, so the
    // redirection has to come before the server starts.
    if (auto desvio = desviar_erros(raiz_ / "backend.log"); !desvio) {
        relatorio_.falha("preparo", desvio.erro());
        return false;
    }
    relatorio_.nota("miru-verificador: cliente " + texto(opcoes_.cliente));
    std::error_code falha;
    if (!fs::is_regular_file(opcoes_.cliente, falha)) {
        relatorio_.falha("cliente encontrado", texto(opcoes_.cliente) + " nao existe (use --cliente CAMINHO)");
        return false;
    }
    // There are three cases: an empty optional skips the item, a version passes it, and an error
    // stops the run, since no window could open.
    if (auto runtime = runtime_do_webview()) {
        if (*runtime) relatorio_.ok("runtime do WebView2", "versao " + **runtime);
        else {
            relatorio_.falha("runtime do WebView2", "ausente: " + runtime->erro() +
                                                        " (instale o WebView2 Runtime Evergreen da Microsoft)");
            relatorio_.nota("parei: sem o WebView2 Runtime o cliente nao abre a casca; instale-o e rode de novo");
            return false;
        }
    }
    auto tela = Tela::abrir();
    if (!tela) {
        relatorio_.falha("preparo", tela.erro());
        return false;
    }
    tela_ = std::move(*tela);

    ambiente_ = ambiente_atual();
    // Settings left in the caller's own environment would reach the client and change what is
    // being checked, so those with this prefix are dropped before the run sets its own. erase
    // returns the next element, which keeps the loop valid.
    for (auto it = ambiente_.begin(); it != ambiente_.end();)
        it = it->first.starts_with("MIRU_CLIENTE_") ? ambiente_.erase(it) : std::next(it);
    auto preparo = preparar_cliente(raiz_, ambiente_);
    if (!preparo) {
        relatorio_.falha("preparo", preparo.erro());
        return false;
    }
    preparo_ = *preparo;

    if (auto extraida = extrair_whatsapp(raiz_ / "whatsapp"); !extraida) {
        relatorio_.falha("preparo", extraida.erro());
        return false;
    }
    simulador::ConfiguracaoDoBackend configuracao;
    configuracao.pasta_whatsapp = raiz_ / "whatsapp";
    // A newer version whose package nobody signed: the client must ask, see it and install nothing.
    {
        std::error_code ignorado;
        fs::create_directories(raiz_ / "atualizacoes", ignorado);
        // The stream closes at the end of this block, so the manifest is complete on disk before
        // the backend is created.
        std::ofstream manifesto(raiz_ / "atualizacoes" / "latest.json", std::ios::binary | std::ios::trunc);
        manifesto << json{{"version", kVersaoPublicada},
                          {"url", std::string("pacote-nao-assinado.exe")},
                          {"signature", std::string("bmFvIGFzc2luYWRv")}}
                         .dump();
        std::ofstream(raiz_ / "atualizacoes" / "pacote-nao-assinado.exe", std::ios::binary) << "nao e um instalador";
        configuracao.pasta_de_atualizacoes = raiz_ / "atualizacoes";
    }
    backend_ = std::make_unique<simulador::Backend>(std::move(configuracao));
    // Comes after the backend it serves and before the relay, which has to be told the port this
    // server got.
    auto servidor = simulador::Servidor::iniciar(*backend_);
    if (!servidor) {
        relatorio_.falha("preparo", "backend simulado: " + servidor.erro());
        return false;
    }
    servidor_ = std::move(*servidor);
    // Is given the backend object and not an address, so it can still count connections while the
    // relay is stopped.
    controle_ = std::make_unique<Controle>(*backend_);
    retransmissor_ = std::make_unique<Retransmissor>(servidor_->porta());
    // Made anew for each run and given to both sides: the proxy that demands it and, further down,
    // the client's environment.
    const std::string senha_do_proxy = hexadecimal_aleatorio(12);
    proxy_ = std::make_unique<ProxyComSenha>("verificador", senha_do_proxy);
    // Both are started before either result is looked at, so when one fails the other may already
    // be running; terminar takes down both.
    for (auto iniciado : {retransmissor_->iniciar(), proxy_->iniciar()})
        if (!iniciado) {
            relatorio_.falha("preparo", iniciado.erro());
            return false;
        }

    const auto enderecos = simulador::enderecos_na_porta(servidor_->porta());
    // Tested for being empty only at the end of this method, which is early enough: no client
    // starts before abrir_cliente.
    const std::string token = controle_->token_de_canal(kEmail);
    ambiente_["MIRU_CLIENTE_TOKEN"] = token;
    ambiente_["MIRU_CLIENTE_API_URL"] = enderecos.api;
    ambiente_["MIRU_CLIENTE_DOWNLOAD_URL"] = enderecos.download;
    // Only this address names the relay's port; the others come from the server's own. That is
    // what lets queda_do_canal cut the channel and nothing else. The port is read after iniciar
    // has succeeded.
    ambiente_["MIRU_CLIENTE_CANAL_URL"] = "ws://127.0.0.1:" + std::to_string(retransmissor_->porta()) + simulador::kCaminhoDoCanal;
    // Logged out at first, scanned by the page itself; three unread once on the air; the
    // boundary page asks for the permissions, downloads and shows the links.
    ambiente_["MIRU_CLIENTE_URL"] = enderecos.whatsapp + "?inicio=qr&escanearApos=1500&painel=0&recarregar=0&naoLidas=" +
                                    std::to_string(kNaoLidasPorConta) + "&fronteira=1";
    ambiente_["MIRU_CLIENTE_PROXY"] = "127.0.0.1:" + std::to_string(proxy_->porta());
    // Takes the address from the client's own variable, so the two settings cannot differ.
    ambiente_do_navegador(ambiente_, ambiente_["MIRU_CLIENTE_PROXY"]);
    ambiente_["MIRU_CLIENTE_PROXY_USUARIO"] = "verificador";
    ambiente_["MIRU_CLIENTE_PROXY_SENHA"] = senha_do_proxy;
    // The client is told that its browser is this very program, and the next variable names the
    // file in which link later looks for the opened address.
    ambiente_["MIRU_CLIENTE_NAVEGADOR"] = texto(este_programa());
    ambiente_[kVariavelDoNavegador] = texto((raiz_ / "navegador.txt"));
    ambiente_["MIRU_CLIENTE_DISPOSITIVOS_FALSOS"] = "1";
    if (token.empty()) {
        relatorio_.falha("preparo", "o backend simulado nao deu um token de canal");
        return false;
    }
    return true;
}

// Returns true only when the window is up and the channel has reached the backend; the other
// endings each write their own failure first.
bool Execucao::abrir_cliente() {
    auto processo = Processo::iniciar(opcoes_.cliente, ambiente_, raiz_ / "cliente.log");
    if (!processo) {
        relatorio_.falha("o cliente abre a casca", processo.erro());
        return false;
    }
    cliente_ = std::move(*processo);
    const char* item = "o cliente abre a casca";
    std::optional<JanelaVista> aviso;
    // The process ending, the warning dialog and the shell window each end the wait early. All
    // three give true, so aberta alone does not prove a window, and the tests below must keep
    // their order: dialog, exit code, then timeout.
    const bool aberta = esperar([&] {
        if (cliente_->codigo()) return true;
        for (auto& j : tela_->janelas(cliente_->id()))
            if (j.titulo == "MIRU Cliente") aviso = j;  // the missing runtime's dialog
        return aviso.has_value() || casca().has_value();
    }, 40);
    if (aviso) {
        // The dialog is the client's answer to a machine without the runtime: closed, the
        // client must end with an error of its own.
        cliente_->encerrar();
        // A client with no exit code even after encerrar counts as 0, which fails the item just as
        // a normal exit would: a code other than 0 and the log line are both required.
        const auto codigo = cliente_->codigo().value_or(0);
        const std::string log = log_do_cliente();
        if (codigo != 0 && log.find("WebView2 Runtime ausente") != std::string::npos)
            relatorio_.ok("sem o runtime, o cliente avisa e termina", "codigo " + std::to_string(codigo));
        else
            relatorio_.falha("sem o runtime, o cliente avisa e termina",
                             "codigo " + std::to_string(codigo) + "; " + ultima_linha_do_cliente(log));
        relatorio_.falha(item, "o cliente mostrou o aviso de runtime ausente em vez da janela");
        return false;
    }
    if (auto codigo = cliente_->codigo()) {
        relatorio_.falha(item, "o cliente terminou com o codigo " + std::to_string(*codigo) +
                                   " antes de abrir a janela; ultima linha do log: " + ultima_linha_do_cliente(log_do_cliente()));
        return false;
    }
    if (!aberta) {
        relatorio_.falha(item, "nenhuma janela \"MIRU\" em 40 s; ultima linha do log: " + ultima_linha_do_cliente(log_do_cliente()));
        return false;
    }
    // A window is not enough, because the commands of the later steps travel over the channel; the
    // backend itself must see a connection.
    if (!esperar([&] { return controle_->conexoes() > 0; }, 30)) {
        relatorio_.falha(item, "a janela abriu, mas o canal nao conectou ao backend em 30 s; " +
                                   ultima_linha_do_cliente(log_do_cliente()));
        return false;
    }
    relatorio_.ok(item, "janela \"MIRU\" e canal conectado");
    return true;
}

bool Execucao::entrar_na_pagina() {
    const char* item = "a pagina da casca entra";
    // A 401 here shows that the page has loaded, asked for its session and been told there is
    // none, so the sign-in form comes next.
    if (!esperar([&] { return log_do_backend().find("POST /v1/auth/refresh 401") != std::string::npos; }, 30)) {
        relatorio_.falha(item, "a pagina nao pediu a sessao ao backend em 30 s");
        return false;
    }
    // The sign-in form is drawn once its main button (the brand's orange) shows.
    auto laranja = [&] {
        // The window is looked up afresh at each poll; a missing window or a pixel that gives no
        // colour just counts as not yet.
        auto j = casca();
        auto c = j ? tela_->cor(*j, kEntrar[0], kEntrar[1]) : std::nullopt;
        return c && c->r > 200 && c->g < 130 && c->b < 90;
    };
    if (!esperar(laranja, 30)) {
        relatorio_.falha(item, "o formulario de entrada nao apareceu em 30 s");
        return false;
    }
    // A painted button does not prove that the fields already take keys, so the typing waits a
    // little longer.
    pausa(0.5);
    auto j = casca();
    // When the window is gone an error is made up in place of the typing, so both cases share one
    // failure branch.
    if (auto digitado = j ? tela_->digitar(*j, {kEmail, kSenha}) : Resultado<void>(erro("a janela sumiu")); !digitado) {
        relatorio_.falha(item, "nao consegui digitar: " + digitado.erro());
        return false;
    }
    // The proof comes from the backend's log and not from the screen: the page got its user's data
    // with a 200.
    if (!esperar([&] { return log_do_backend().find("GET /v1/me 200") != std::string::npos; }, 30)) {
        relatorio_.falha(item, "a entrada como " + std::string(kEmail) + " nao chegou ao backend em 30 s");
        return false;
    }
    relatorio_.ok(item, kEmail);
    pausa(1);
    return true;
}

void Execucao::duas_contas() {
    const char* item = "duas contas do QR ao ar";
    // Both sessions are asked for before any waiting, so they come up side by side and the time
    // spent on the first account also counts for the second.
    for (const char* conta : kContas) controle_->comando(conta, "abrirSessao");
    for (const char* conta : kContas) {
        const std::string c = conta;
        if (!esperar([&] { return ha_mensagem(c, "qr", ""); }, 40))
            return relatorio_.falha(item, c + " nao mandou o QR em 40 s");
    }
    for (const char* conta : kContas) {
        const std::string c = conta;
        if (!esperar([&] { return ha_mensagem(c, "status", "ATIVA"); }, 60))
            return relatorio_.falha(item, c + " nao chegou a ATIVA em 60 s");
        if (!esperar([&] { return log_do_cliente().find("[miru][casca] aba " + c + ": no_ar") != std::string::npos; }, 20))
            return relatorio_.falha(item, "a aba " + c + " nao ficou \"No ar\"");
        std::error_code falha;
        // A folder named after each account shows that the profiles are kept apart; deslogar later
        // expects the first of them to vanish.
        if (!fs::is_directory(preparo_.pasta_local / "sessoes" / c, falha))
            return relatorio_.falha(item, c + " sem pasta propria em " + texto((preparo_.pasta_local / "sessoes")));
    }
    contas_no_ar_ = true;
    relatorio_.ok(item, "qr, status ATIVA, abas no ar, uma pasta de perfil cada");
}

// Sends one command to each account, so that a channel serving only one of them would be noticed.
void Execucao::comandos() {
    const char* item = "comandos e respostas";
    auto validar = controle_->resposta(controle_->comando(kContas[0], "validarNumero", json{{"numero", "5511999990000"}}), 30);
    if (!validar || !validar->is_object())
        return relatorio_.falha(item, std::string("validarNumero em ") + kContas[0] + ": " + (validar ? validar->dump() : "sem resposta"));
    auto enviar = controle_->resposta(
        controle_->comando(kContas[1], "enviarTexto", json{{"destino", "5511999990000@c.us"}, {"texto", "Oi do verificador"}}), 30);
    // Stricter than the check above: an object carrying "erro" is an answer too, but it does not
    // mean the text was sent.
    if (!enviar || !enviar->is_object() || enviar->contains("erro"))
        return relatorio_.falha(item, std::string("enviarTexto em ") + kContas[1] + ": " + (enviar ? enviar->dump() : "sem resposta"));
    relatorio_.ok(item, "validarNumero e enviarTexto responderam");
}

// With 3 unread for each of 2 accounts the total is 6, so the title must be "MIRU (6)". The title
// is read from the window itself, the tray through the client's log; the look of the icon is left
// to a person in perguntas.
void Execucao::nao_lidas() {
    const char* item = "nao lidas no titulo e na bandeja";
    const int total = kNaoLidasPorConta * static_cast<int>(std::size(kContas));
    const std::string titulo = "MIRU (" + std::to_string(total) + ")";
    std::string visto;
    if (!esperar([&] {
            auto j = casca();
            // Keeps the last title read, so that a failure can show what stood there instead.
            visto = j ? j->titulo : "(sem janela)";
            return visto == titulo;
        }, 20))
        return relatorio_.falha(item, "o titulo da janela e \"" + visto + "\", nao \"" + titulo + "\"");
    const std::string bandeja = "[miru] bandeja: " + std::to_string(total) + " nao lidas";
    if (!esperar([&] { return log_do_cliente().find(bandeja) != std::string::npos; }, 10)) {
        auto linhas = linhas_com(log_do_cliente(), "[miru] bandeja");
        return relatorio_.falha(item, "a bandeja nao foi atualizada com " + std::to_string(total) + " nao lidas; " +
                                          (linhas.empty() ? "nenhuma linha da bandeja no log" : linhas.back()));
    }
    relatorio_.ok(item, "\"" + titulo + "\"; a bandeja aceitou o resumo (confira a dica do icone)");
}

void Execucao::permissoes() {
    const char* item = "microfone e notificacoes concedidos, camera nao";
    // WebKit holds a hidden page's request for the microphone until it shows: the account whose
    // page the conversation area shows (the last one opened) answers at once.
    const std::string conta = kContas[1];
    std::string microfone, notificacao, camera;
    // Notification.permission as the page finds it: WhatsApp Web shows notifications when it
    // reads "granted" there, and asks only when it does not.
    if (!esperar_relato(conta, "topo-microfone=", 30, &microfone) ||
        !esperar_relato(conta, "topo-notificacao-antes=", 10, &notificacao) ||
        !esperar_relato(conta, "topo-camera=", 10, &camera))
    {
        // Lists the reports that did arrive, to tell a page that said nothing from one that left
        // out a single answer.
        std::string vistos;
        for (const auto& r : relatos(conta)) vistos += (vistos.empty() ? "" : ", ") + r;
        return relatorio_.falha(item, "a pagina nao contou o que pediu; contou: " + (vistos.empty() ? "nada" : vistos));
    }
    // Microphone and notifications must match to the letter, and any other outcome becomes the
    // failure's reason as the page told it. The camera is the reverse: every report except ok
    // passes.
    if (microfone != "topo-microfone=ok") return relatorio_.falha(item, microfone);
    if (notificacao != "topo-notificacao-antes=granted") return relatorio_.falha(item, notificacao);
    if (camera == "topo-camera=ok") return relatorio_.falha(item, "a camera foi concedida");
    relatorio_.ok(item, microfone + ", " + notificacao + ", " + camera);
}

// Takes the paths from the client's log and then examines the files: no two lines may name the
// same path, each content must be one of three known texts, and at least one name must carry "
// (1)".
void Execucao::download() {
    const char* item = "download na pasta Downloads";
    const std::string marca = "[miru][casca] download salvo em ";
    // Each account page downloads three files, two of them with the same name.
    if (!esperar([&] { return contar(log_do_cliente(), marca) >= 3; }, 30)) {
        auto linhas = linhas_com(log_do_cliente(), "download");
        return relatorio_.falha(item, "menos de tres downloads salvos; " + (linhas.empty() ? std::string("nenhuma linha de download") : linhas.back()));
    }
    std::vector<fs::path> salvos;
    // The log is read again, so files saved since the wait ended are included; the two accounts
    // together can bring six. All that follows the mark on a line is the path.
    for (const auto& linha : linhas_com(log_do_cliente(), marca))
        salvos.push_back(caminho(linha.substr(linha.find(marca) + marca.size())));
    // Sorting puts equal paths side by side, the only place where adjacent_find looks for them.
    std::sort(salvos.begin(), salvos.end());
    if (std::adjacent_find(salvos.begin(), salvos.end()) != salvos.end())
        return relatorio_.falha(item, "dois downloads salvos no mesmo arquivo");
    bool renomeado = false;
    for (const auto& arquivo : salvos) {
        const std::string conteudo = ler(arquivo);
        if (conteudo != "primeira nota" && conteudo != "segunda nota" && conteudo != "anexo do cliente\n")
            return relatorio_.falha(item, texto(arquivo) + " nao tem o conteudo baixado");
        renomeado = renomeado || texto(arquivo.filename()).find(" (1)") != std::string::npos;
    }
    if (!renomeado) return relatorio_.falha(item, "o segundo nota.txt nao ganhou um nome proprio (\" (1)\")");
    relatorio_.ok(item, std::to_string(salvos.size()) + " arquivos em " + texto(salvos.front().parent_path()));
    // A real machine's Downloads folder is the person's: what this run put there goes.
    if (preparo_.apagar_no_fim)
        for (const auto& arquivo : salvos) {
            std::error_code ignorado;
            fs::remove(arquivo, ignorado);
        }
}

// What the screen shows at the conversation area's middle is the account's page (its stripe,
// #ffe9c7), not the shell page's placeholder under it, nor a view left unpainted.
// Empty when it is; otherwise what is seen there instead.
std::optional<std::string> Execucao::conta_fora_da_area(const JanelaVista& janela) {
    // Lives outside the lambda so that the last colour read can be named when the wait runs out.
    // It stays empty if no colour was read, and the message then says "nenhuma".
    std::optional<Cor> vista;
    auto da_faixa = [&] {
        vista = tela_->cor(janela, kFaixaDoLink[0], kFaixaDoLink[1]);
        // Each channel may be off by up to 15: red from 0xf0 up, green from 0xda to 0xf8, blue
        // from 0xb8 to 0xd6.
        return vista && std::abs(vista->r - 0xff) < 16 && std::abs(vista->g - 0xe9) < 16 && std::abs(vista->b - 0xc7) < 16;
    };
    if (esperar(da_faixa, 10)) return std::nullopt;
    char cor[16] = "nenhuma";
    if (vista) std::snprintf(cor, sizeof cor, "#%02x%02x%02x", vista->r, vista->g, vista->b);
    return std::string("a cor no meio da area e ") + cor + ", nao a da pagina da conta (#ffe9c7)";
}

// Writes an item of its own and returns nothing, so a failure here does not keep link from going
// on to its click.
void Execucao::conta_na_area(const JanelaVista& janela) {
    const char* item = "a conta aparece na area da conversa";
    if (auto fora = conta_fora_da_area(janela)) return relatorio_.falha(item, *fora);
    relatorio_.ok(item, "a faixa da pagina simulada no meio da area");
}

// Opens "Conversa" first, because the stripe can be clicked only while the conversation area
// shows; later steps count on that view too. The click has worked when the address turns up in
// navegador.txt.
void Execucao::link() {
    const char* item = "link da conversa no navegador";
    auto j = casca();
    if (!j) return relatorio_.falha(item, "a janela sumiu");
    // The conversation area shows the active account's page, whose middle stripe is a
    // target=_blank link.
    if (auto clique = tela_->clicar(*j, kConversa[0], kConversa[1]); !clique) return relatorio_.falha(item, clique.erro());
    pausa(1.5);
    conta_na_area(*j);
    if (auto clique = tela_->clicar(*j, kFaixaDoLink[0], kFaixaDoLink[1]); !clique) return relatorio_.falha(item, clique.erro());
    const fs::path aberto = raiz_ / "navegador.txt";
    if (!esperar([&] { return ler(aberto).find(kLinkDoCliente) != std::string::npos; }, 20)) {
        auto linhas = linhas_com(log_do_cliente(), "navegador");
        return relatorio_.falha(item, std::string("o navegador nao recebeu ") + kLinkDoCliente + "; " +
                                          (linhas.empty() ? "nada no log" : linhas.back()));
    }
    // Opening the link must not cost the client its window, which later steps need.
    if (auto depois = casca(); !depois) return relatorio_.falha(item, "a janela sumiu depois do clique");
    relatorio_.ok(item, kLinkDoCliente);
}

// The host's keys from inside an account's page: Ctrl+1 and Ctrl+Tab move the strip to the
// first and the second number; Ctrl++ and Ctrl+0 change that number's text size.
void Execucao::atalhos() {
    const char* item = "atalhos do teclado dentro da conta";
    auto j = casca();
    if (!j) return relatorio_.falha(item, "a janela sumiu");
    // Binds the window found above and hides the method of the same name, hence the this->.
    auto faixa_de = [&](int n) { return this->faixa_de(*j, n); };
    // Ctrl+1 comes first to set a known start at index 0, from which Ctrl+Tab has to arrive at
    // index 1. The number in each pair is an index into both kContas and kCorDoNumero.
    const std::pair<const char*, int> passos[] = {{"1", 0}, {"Tab", 1}};
    for (auto [tecla, n] : passos) {
        if (auto feito = tela_->teclar_com_ctrl(*j, tecla); !feito) return relatorio_.falha(item, feito.erro());
        if (!faixa_de(n))
            return relatorio_.falha(item, std::string("Ctrl+") + tecla + " nao levou a faixa a " + kContas[n]);
    }
    // Ctrl+Tab has just brought this account to the front, so the log must name it. Ctrl+0 goes
    // second and puts the text back to 100% for the steps that follow.
    const std::string conta = kContas[1];
    const std::pair<const char*, const char*> textos[] = {{"+", "110%"}, {"0", "100%"}};
    for (auto [tecla, nivel] : textos) {
        if (auto feito = tela_->teclar_com_ctrl(*j, tecla); !feito) return relatorio_.falha(item, feito.erro());
        const std::string linha = "[miru][casca] texto de " + conta + " em " + nivel;
        if (!esperar([&] { return log_do_cliente().find(linha) != std::string::npos; }, 10))
            return relatorio_.falha(item, std::string("Ctrl+") + tecla + " dentro da pagina nao mudou o texto de " + conta);
    }
    relatorio_.ok(item, "Ctrl+1 e Ctrl+Tab trocaram o numero; Ctrl++ e Ctrl+0 mudaram o texto de " + conta);
}

// The strip over the conversation shows the n-th number's colour.
bool Execucao::faixa_de(const JanelaVista& janela, int n) {
    return esperar(
        [&] {
            auto c = tela_->cor(janela, kFaixaDoNumero[0], kFaixaDoNumero[1]);
            // n must be 0 or 1, as the palette holds two colours. With differences kept under 30
            // they cannot be confused: green runs from 16 to 74 for the first and from 77 to 135
            // for the second, while red alone would not tell them apart.
            const Cor& alvo = kCorDoNumero[n];
            return c && std::abs(c->r - alvo.r) < 30 && std::abs(c->g - alvo.g) < 30 && std::abs(c->b - alvo.b) < 30;
        },
        10);
}

// The seller goes to another program and comes back: the keys reach the client again, where
// its shortcuts act (Ctrl+1 to the first number, Ctrl+Tab to the next).
void Execucao::teclado_depois_de_sair() {
    const char* item = "o teclado volta depois de Alt+Tab";
    auto j = casca();
    if (!j) return relatorio_.falha(item, "a janela sumiu");
    const std::pair<const char*, int> passos[] = {{"1", 0}, {"Tab", 1}};
    for (auto [tecla, n] : passos) {
        // The window is left again before each key, so both shortcuts are tried straight after a
        // return.
        if (auto fora = tela_->sair_da_janela(*j); !fora) return relatorio_.falha(item, fora.erro());
        if (auto feito = tela_->teclar_com_ctrl(*j, tecla); !feito) return relatorio_.falha(item, feito.erro());
        if (!faixa_de(*j, n))
            return relatorio_.falha(item, std::string("de volta a janela, Ctrl+") + tecla + " nao levou a faixa a " + kContas[n]);
    }
    relatorio_.ok(item, "de volta a janela, Ctrl+1 e Ctrl+Tab trocaram o numero");
}

// A second start hands over to the running client and ends with 0; the window stays and the
// keyboard comes to it.
void Execucao::segundo_inicio() {
    const char* item = "um segundo inicio traz a janela";
    auto j = casca();
    if (!j) return relatorio_.falha(item, "a janela sumiu");
    if (auto fora = tela_->sair_da_janela(*j); !fora) return relatorio_.falha(item, fora.erro());
    // Same program and environment as the first start, but a log of its own, so its lines do not
    // mix with those log_do_cliente searches.
    auto segundo = Processo::iniciar(opcoes_.cliente, ambiente_, raiz_ / "cliente-segundo.log");
    if (!segundo) return relatorio_.falha(item, segundo.erro());
    std::optional<int> codigo;
    // The wait ends as soon as there is an exit code, whatever it is; its value is judged
    // afterwards, so a timeout and a bad code give different messages.
    if (!esperar([&] { return (codigo = (*segundo)->codigo()).has_value(); }, 20))
        return relatorio_.falha(item, "o segundo inicio nao terminou em 20 s");
    if (*codigo != 0)
        return relatorio_.falha(item, "o segundo inicio terminou com o codigo " + std::to_string(*codigo) + "; " +
                                          ultima_linha_do_cliente(ler(raiz_ / "cliente-segundo.log")));
    if (cliente_->codigo()) return relatorio_.falha(item, "o cliente que ja rodava terminou");
    j = casca();
    if (!j) return relatorio_.falha(item, "a janela sumiu depois do segundo inicio");
    // teclado_depois_de_sair ends on the second number when it passes, so the strip turning to the
    // first colour shows that this key arrived.
    if (auto feito = tela_->teclar_com_ctrl(*j, "1"); !feito) return relatorio_.falha(item, feito.erro());
    if (!faixa_de(*j, 0)) return relatorio_.falha(item, std::string("Ctrl+1 nao levou a faixa a ") + kContas[0]);
    relatorio_.ok(item, "o segundo terminou com 0; a janela ficou e recebe o teclado");
}

// The window dragged elsewhere: the account's view goes with it and stays painted over the
// conversation area.
void Execucao::janela_movida() {
    const char* item = "a conta acompanha a janela movida";
    auto j = casca();
    if (!j) return relatorio_.falha(item, "a janela sumiu");
    if (auto movida = tela_->mover_janela(*j, 40, 30); !movida) return relatorio_.falha(item, movida.erro());
    // The verdict is held back until the window has been moved back, so that a failure here does
    // not leave it displaced for the next steps.
    const auto fora = conta_fora_da_area(*j);
    if (auto de_volta = tela_->mover_janela(*j, -40, -30); !de_volta) return relatorio_.falha(item, de_volta.erro());
    if (fora) return relatorio_.falha(item, "depois de mover a janela, " + *fora);
    relatorio_.ok(item, "movida 40 x 30 pixels, a pagina da conta continua na area");
}

// The first pass of the update task runs at start: it asks the stand-in's manifest, which
// names a newer version over a package nobody signed. The client says what it did with that
// version (only the manifest names it), keeps no package and goes on. An installed client
// refuses the signature; one run from a build tree or a copy never installs (and says so).
void Execucao::atualizacao() {
    const char* item = "a atualizacao recusa um pacote sem a nossa assinatura";
    const std::string falhou = "[miru][atualizacao] falhou: ";
    const std::string sem_como = std::string("[miru][atualizacao] a versao ") + kVersaoPublicada + " nao sera instalada";
    std::string visto;
    if (!esperar([&] {
            const std::string log = log_do_cliente();
            for (const auto& trecho : {falhou, sem_como})
                if (auto linhas = linhas_com(log, trecho); !linhas.empty()) {
                    // The earliest matching line is kept for the report, where it shows which of
                    // the two outcomes this client had.
                    visto = linhas.front();
                    return true;
                }
            return false;
        }, 20))
        return relatorio_.falha(item, "o cliente nao disse o que fez com a versao " + std::string(kVersaoPublicada));
    std::error_code falha;
    // A missing folder and an empty one both pass. exists has to be asked first, because is_empty
    // gives false for a missing path and that would read as a package kept.
    if (fs::exists(preparo_.pasta_do_app / "atualizacao", falha) && !fs::is_empty(preparo_.pasta_do_app / "atualizacao", falha))
        return relatorio_.falha(item, "o cliente guardou um pacote em " + texto(preparo_.pasta_do_app / "atualizacao"));
    if (cliente_->codigo() || !casca()) return relatorio_.falha(item, "o cliente parou depois da verificacao");
    relatorio_.ok(item, visto.substr(visto.find("[miru][atualizacao]")));
}

// What only a person can tell: asked, answered on the console, the answer written down.
void Execucao::perguntar(const std::string& item, const std::vector<std::string>& instrucoes, const std::string& pergunta) {
    relatorio_.nota(item + ":");
    for (const auto& linha : instrucoes) relatorio_.nota("  " + linha);
    switch (ler_resposta(std::cin, std::cout, pergunta)) {
        case Resposta::sim: return relatorio_.ok(item, "a pessoa viu");
        case Resposta::nao: return relatorio_.falha(item, "a pessoa respondeu que nao: " + pergunta);
        // Counts neither as an item nor as a failure, so a run with nobody at the console can
        // still end with everything ok.
        case Resposta::sem_resposta: return relatorio_.sem_resposta(item, "sem resposta (ninguem no console)");
    }
}

// Comes after the automatic steps, because a person's hands on the mouse and keyboard would
// disturb the clicks and keys they send.
void Execucao::perguntas() {
    relatorio_.nota("agora o mouse e o teclado sao seus: cada pergunta diz o que fazer e o que olhar");
    perguntar("o teclado volta a conversa depois de Alt+Tab",
              {"na janela do MIRU, abra uma conversa da pagina simulada e clique em \"Digite uma mensagem\";",
               "tecle Alt+Tab para outro programa e Alt+Tab de volta, e digite algumas letras"},
              "as letras apareceram no campo da conversa, sem clicar nele de novo?");
    perguntar("outro monitor",
              {"com dois monitores (de escalas diferentes, se houver), arraste a janela do MIRU para o outro;",
               "abra o menu de uma conversa da pagina simulada (\"Controles\" tambem serve)"},
              "a pagina da conta cobre a area da conversa exatamente e o menu abriu sob o botao? (sem segundo monitor: n)");
    perguntar("tamanho do texto",
              {"em Configuracoes > Acessibilidade > Tamanho do texto, ponha 125% e aplique, com o MIRU aberto;",
               "depois volte ao tamanho de antes"},
              "nos dois tamanhos a pagina da conta cobriu a area da conversa exatamente, sem faixa vazia embaixo ou a direita?");
    perguntar("bandeja",
              {"clique com o botao direito no icone do MIRU na bandeja (perto do relogio);",
               "no menu, veja os numeros com seus estados e escolha \"Abrir o MIRU\""},
              "a dica do icone diz \"MIRU\" com as nao lidas, o menu lista o numero aberto e a janela veio para a frente?");
}

void Execucao::queda_do_canal() {
    const char* item = "queda do canal e volta";
    // Taken before the cut, because the log still holds the line of the first connection; only a
    // higher count proves a new one.
    const std::size_t conectadas = contar(log_do_cliente(), "[miru][canal] conectado ao backend");
    retransmissor_->parar();
    // A clean end of the connection is not logged by the client; the backend sees it go, and
    // the client's new connection says it noticed.
    if (!esperar([&] { return controle_->conexoes() == 0; }, 20))
        return relatorio_.falha(item, "o canal continuou aberto com o retransmissor parado");
    // Keeps the network gone for a while, so that the client can meet refused connections before
    // the relay returns.
    pausa(3);
    if (auto de_volta = retransmissor_->iniciar(); !de_volta) return relatorio_.falha(item, de_volta.erro());
    if (!esperar([&] { return contar(log_do_cliente(), "[miru][canal] conectado ao backend") > conectadas; }, 40))
        return relatorio_.falha(item, "o cliente nao reconectou em 40 s; " + ultima_linha_do_cliente(log_do_cliente()));
    // A new connection does not yet prove that commands travel over it, so one is sent and its
    // answer awaited.
    auto status = controle_->resposta(controle_->comando(kContas[0], "statusSessao"), 30);
    if (!status) return relatorio_.falha(item, "reconectado, mas statusSessao ficou sem resposta");
    relatorio_.ok(item, "queda notada, reconectado, statusSessao respondeu");
}

// Sends nothing itself: it judges the requests the proxy has recorded since the client started, so
// it needs the account pages to have loaded before.
void Execucao::proxy() {
    const char* item = "proxy com usuario e senha";
    bool desafiado = false, autenticado = false;
    for (const auto& p : proxy_->pedidos()) {
        desafiado = desafiado || p.status == 407;
        // The right password counts only on a "/whatsapp/" target, so that other traffic through
        // the proxy does not pass for the account pages.
        autenticado = autenticado || (p.autenticado && p.alvo.find("/whatsapp/") != std::string::npos);
    }
    if (!autenticado)
        return relatorio_.falha(item, desafiado ? "o proxy pediu a senha e nenhum pedido voltou com ela"
                                                : "nenhum pedido das paginas das contas passou pelo proxy");
    if (!desafiado) return relatorio_.falha(item, "o proxy nao chegou a pedir a senha");
    relatorio_.ok(item, "o desafio 407 foi respondido; a pagina veio pelo proxy");
}

// The clicks go to fixed points and cannot name an account, so kContas[0] must still be in the
// first tab. Success is judged on the disk: the profile folder has to disappear.
void Execucao::deslogar() {
    const char* item = "remover com deslogar apaga o perfil";
    const fs::path pasta = preparo_.pasta_local / "sessoes" / kContas[0];
    std::error_code falha;
    // Without this test a folder that was never there would satisfy the last check with nothing
    // removed.
    if (!fs::is_directory(pasta, falha)) return relatorio_.falha(item, "sem a pasta " + texto(pasta));
    auto j = casca();
    if (!j) return relatorio_.falha(item, "a janela sumiu");
    if (auto clique = tela_->clicar(*j, kMenuDaAba[0], kMenuDaAba[1]); !clique) return relatorio_.falha(item, clique.erro());
    pausa(0.7);
    if (auto clique = tela_->clicar(*j, kRemoverESair[0], kRemoverESair[1]); !clique) return relatorio_.falha(item, clique.erro());
    pausa(0.7);
    if (auto confirmado = tela_->digitar(*j, {"", ""}); !confirmado) return relatorio_.falha(item, confirmado.erro());
    if (!esperar([&] { return !fs::exists(pasta, falha); }, 20)) {
        // Tells two failures apart: the client tried and logged that it could not delete the
        // folder, or no such line exists and the tab is taken as not removed.
        auto linhas = linhas_com(log_do_cliente(), "nao apaguei a pasta");
        return relatorio_.falha(item, texto(pasta) + " continua no disco; " +
                                          (linhas.empty() ? "a aba nao foi removida" : linhas.back()));
    }
    relatorio_.ok(item, texto(pasta.filename()) + " apagada");
}

// Also runs after a preparar that stopped halfway, so the pointers may still be null; reset
// accepts that and the client is tested for it.
int Execucao::terminar() {
    // The client goes first, because it uses the servers stopped next and its folders are deleted
    // further down.
    if (cliente_) cliente_->encerrar();
    proxy_.reset();
    retransmissor_.reset();
    servidor_.reset();
    // Fixed before the report is written, so a report that cannot be saved is told on the console
    // but leaves the exit code as it was.
    const bool tudo_ok = relatorio_.tudo_ok();
    if (preparo_.apagar_no_fim && cliente_) {
        std::error_code ignorado;
        fs::remove_all(preparo_.pasta_do_app, ignorado);
        fs::remove_all(preparo_.pasta_local, ignorado);
    }
    // The exact opposite of the condition that deletes raiz_ below. The two must change together,
    // or this note would point to a folder that is gone.
    if (opcoes_.manter || (!tudo_ok && cliente_)) relatorio_.nota("logs do cliente e do backend em " + texto(raiz_));
    relatorio_.nota(tudo_ok ? "resultado: tudo ok" : "resultado: FALHA");
    if (auto gravado = relatorio_.gravar(opcoes_.relatorio); !gravado) std::fputs((gravado.erro() + "\n").c_str(), stdout);
    else relatorio_.nota("relatorio em " + texto(opcoes_.relatorio));
    // Kept when there is something to look at: a client ran and an item failed, or it was asked.
    if (!opcoes_.manter && (tudo_ok || !cliente_)) {
        std::error_code ignorado;
        fs::remove_all(raiz_, ignorado);
    }
    return tudo_ok ? 0 : 1;
}

// The first four stages can end the run, since the rest need the client, the sign-in and both
// accounts. The steps after them return nothing: each writes its result and the next one runs, so
// one report can show several failures.
int Execucao::percorrer() {
    if (!preparar()) return terminar();
    if (!abrir_cliente()) {
        relatorio_.nota("parei: sem a janela do cliente nada mais pode ser verificado");
        return terminar();
    }
    if (!entrar_na_pagina()) {
        relatorio_.nota("parei: sem a entrada na pagina as abas nao aparecem");
        return terminar();
    }
    duas_contas();
    if (!contas_no_ar_) {
        relatorio_.nota("parei: sem as contas no ar nada mais pode ser verificado");
        return terminar();
    }
    comandos();
    nao_lidas();
    download();
    link();
    // Placed after link, whose click on "Conversa" brings the second account's page into view; a
    // hidden page would hold back its answer about the microphone.
    permissoes();
    atalhos();
    teclado_depois_de_sair();
    segundo_inicio();
    janela_movida();
    atualizacao();
    queda_do_canal();
    proxy();
    // Last of the automatic steps, because it removes the first account, which the shortcut steps
    // and queda_do_canal still use.
    deslogar();
    perguntas();
    return terminar();
}

}  // namespace

// Returns the exit code of the run. Failures before Execucao exists go to the console alone, as
// there is no report yet to hold them.
int verificar(const OpcoesDoRoteiro& opcoes) {
    // Only a negative result is a failure; 1 means the library was already initialised. This has
    // to precede hexadecimal_aleatorio, which draws from it.
    if (sodium_init() < 0) {
        std::fputs("miru-verificador: libsodium nao iniciou\n", stdout);
        return 1;
    }
    // Six random bytes add twelve hex digits to the name, so that two runs do not end up in one
    // folder.
    const fs::path raiz = fs::temp_directory_path() / ("miru-verificador-" + hexadecimal_aleatorio(6));
    std::error_code falha;
    fs::create_directories(raiz, falha);
    if (falha) {
        std::fputs(("miru-verificador: nao consegui criar " + texto(raiz) + ": " + falha.message() + "\n").c_str(), stdout);
        return 1;
    }
    fs::permissions(raiz, fs::perms::owner_all, falha);
    Execucao execucao(opcoes, raiz);
    return execucao.percorrer();
}

}  // namespace miru::verificador
