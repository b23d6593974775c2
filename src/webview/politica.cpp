/*
 * Decides where webviews may navigate, which permissions and downloads they get, and which page
 * messages are accepted. The navigation and permission rules are plain functions of the request
 * and an expected origin; politica_da_conta and politica_do_app pack them into the callback object
 * handed to the platform. A download first reserves an empty file under a cleaned name, and
 * download_terminado later reports it or clears it away. FiltroDeMensagens is the part that keeps
 * state between calls, to limit its logging.
 */
#include "webview/politica.h"

#include <cstdio>
#include <system_error>

#include "comum/log.h"
#include "plataforma/arquivo_atomico.h"
#include "servicos/ambiente.h"
#include "webview/origem.h"

namespace miru::webview {

using plataforma::DestinoDaNavegacao;
using plataforma::PedidoDeNavegacao;
using plataforma::PedidoDePermissao;
using plataforma::TipoDePermissao;

namespace {
// A path as UTF-8 text: path::string() converts to the system's code page on Windows, and
// throws for a name it cannot hold there.
std::string texto_do_caminho(const std::filesystem::path& p) {
    const auto u = p.u8string();
    // u8string holds char8_t units, so the bytes are copied into an ordinary string through the
    // iterators, with no conversion.
    return {u.begin(), u.end()};
}
}  // namespace

bool vai_para_o_navegador(std::string_view endereco) {
    const std::string esquema = esquema_de(endereco);
    if (esquema == "mailto") return true;
    // The origin check also demands a host, so a bare "http:" is refused although its scheme is
    // allowed.
    return (esquema == "http" || esquema == "https") && origem_de(endereco).has_value();
}

namespace {
// Shared fallback for whatever may not load in the view: the result is the browser or a refusal,
// never na_webview.
DestinoDaNavegacao fora(std::string_view endereco) {
    return vai_para_o_navegador(endereco) ? DestinoDaNavegacao::no_navegador : DestinoDaNavegacao::recusada;
}
}  // namespace

DestinoDaNavegacao navegacao_da_conta(std::string_view origem_do_whatsapp, const PedidoDeNavegacao& pedido) {
    // Tested before the origin, so a new window leaves the view even when its address is on the
    // WhatsApp origin.
    if (pedido.nova_janela) return fora(pedido.endereco);
    // WhatsApp Web shows its own media and frames as blob: and about:blank documents.
    if (esquema_de(pedido.endereco) == "about") return DestinoDaNavegacao::na_webview;
    // An address without an origin gives nullopt, which never equals a string, so it falls through
    // to fora.
    if (origem_de(pedido.endereco) == origem_do_whatsapp) return DestinoDaNavegacao::na_webview;
    return fora(pedido.endereco);
}

DestinoDaNavegacao navegacao_do_app(const PedidoDeNavegacao& pedido) {
    // A new window for one of the app's own pages fails this test too and is handled by fora.
    if (!pedido.nova_janela && origem_de(pedido.endereco) == plataforma::Plataforma::kOrigemDoApp)
        return DestinoDaNavegacao::na_webview;
    return fora(pedido.endereco);
}

bool permissao_da_conta(std::string_view origem_do_whatsapp, const PedidoDePermissao& pedido) {
    const bool concedivel = pedido.tipo == TipoDePermissao::microfone || pedido.tipo == TipoDePermissao::notificacoes;
    return concedivel && origem_de(pedido.endereco) == origem_do_whatsapp;
}

// Works in order: cut to the last path component, drop or replace characters, trim both ends,
// limit the length. For example, "x/ rel:1?.pdf. " becomes " rel_1_.pdf. " after replacement and
// "rel_1_.pdf" after trimming.
std::string nome_de_arquivo_seguro(std::string_view sugerido) {
    if (const auto barra = sugerido.find_last_of("/\\"); barra != std::string_view::npos)
        sugerido.remove_prefix(barra + 1);
    std::string nome;
    for (unsigned char c : sugerido) {
        if (c < 0x20 || c == 0x7f) continue;
        constexpr std::string_view kRecusados = "<>:\"|?*";
        nome += kRecusados.find(static_cast<char>(c)) == std::string_view::npos ? static_cast<char>(c) : '_';
    }
    // A name made only of dots and spaces, such as "..", has no first character to keep and ends
    // up as "download".
    const auto inicio = nome.find_first_not_of(". ");
    nome = inicio == std::string::npos ? std::string() : nome.substr(inicio);
    while (!nome.empty() && (nome.back() == '.' || nome.back() == ' ')) nome.pop_back();
    // Room for " (9999)" within the 255 bytes most file systems allow, cut on a UTF-8 boundary.
    constexpr std::size_t kMaximo = 240;
    if (nome.size() > kMaximo) {
        // nome[corte] is the first byte to be dropped. If it continues a character, the cut moves
        // back to that character's first byte: a three-byte character at 239 to 241 moves the cut
        // from 240 to 239 and is removed whole.
        std::size_t corte = kMaximo;
        while (corte > 0 && (static_cast<unsigned char>(nome[corte]) & 0xC0) == 0x80) --corte;
        nome.resize(corte);
    }
    return nome.empty() ? "download" : nome;
}

Resultado<std::filesystem::path> reservar_download(const std::filesystem::path& pasta,
                                                   std::string_view nome_sugerido) {
    if (pasta.empty()) return erro("sem pasta de downloads");
    std::error_code falha;
    std::filesystem::create_directories(pasta, falha);
    // A folder that already exists is not an error for create_directories.
    if (falha) return erro("pasta de downloads indisponivel: " + falha.message());
    const std::string nome = nome_de_arquivo_seguro(nome_sugerido);
    // Only the last dot starts the extension, so a second "foto.tar.gz" is tried as "foto.tar
    // (1).gz".
    const auto ponto = nome.rfind('.');
    const bool tem_extensao = ponto != std::string::npos && ponto > 0;
    const std::string base = tem_extensao ? nome.substr(0, ponto) : nome;
    const std::string extensao = tem_extensao ? nome.substr(ponto) : "";
    // The first try uses the plain name and the last one the suffix " (9999)"; seven more bytes on
    // a name of at most 240 make 247.
    for (int n = 0; n < 10000; ++n) {
        const std::string tentativa = n == 0 ? nome : base + " (" + std::to_string(n) + ")" + extensao;
        // The name is UTF-8 whatever the system's code page.
        const auto caminho = pasta / std::filesystem::path(std::u8string(tentativa.begin(), tentativa.end()));
        // Created here or not at all, so two downloads never share a name and none overwrites a
        // file (a C library whose fopen ignores "x" would write over it).
        auto criado = plataforma::criar_arquivo_novo(caminho);
        // An error ends the search at once, since another number would not help with, say, a
        // folder that cannot be written; a false result moves on to the next number.
        if (!criado) return erro("nao foi possivel criar " + texto_do_caminho(caminho) + ": " + criado.erro());
        if (*criado) return caminho;
    }
    return erro("nomes esgotados para " + nome);
}

void download_terminado(plataforma::Plataforma& plataforma, const std::filesystem::path& arquivo,
                        bool concluido) {
    if (!concluido) {
        registrar("[miru][casca] download interrompido: " + texto_do_caminho(arquivo));
        std::error_code falha;
        // Removes just the empty placeholder; a file that already received bytes is kept. If the
        // size cannot be read, file_size returns the largest value rather than 0, so the file also
        // stays.
        if (std::filesystem::is_regular_file(arquivo, falha) && std::filesystem::file_size(arquivo, falha) == 0)
            std::filesystem::remove(arquivo, falha);
        return;
    }
    registrar("[miru][casca] download salvo em " + texto_do_caminho(arquivo));
    // The click can come long after this call returns, so the folder is captured by value. The
    // platform is captured by reference and must outlive the notification.
    plataforma.notificar("Download concluido", texto_do_caminho(arquivo.filename()),
                         [&plataforma, pasta = arquivo.parent_path()] {
                             plataforma.abrir_no_navegador(endereco_de_arquivo(pasta));
                         });
}

std::shared_ptr<const plataforma::PoliticaDaWebview> politica_da_conta(std::string origem_do_whatsapp,
                                                                        bool ferramentas_de_desenvolvedor,
                                                                        AcoesDaConta acoes) {
    auto p = std::make_shared<plataforma::PoliticaDaWebview>();
    p->navegar = [origem_do_whatsapp](const PedidoDeNavegacao& pedido) {
        return navegacao_da_conta(origem_do_whatsapp, pedido);
    };
    // The folder is asked for at each download, so a change applies to existing views. Without a
    // folder function the path is empty, and reservar_download turns that into an error.
    p->baixar = [pasta = acoes.pasta_de_downloads](const plataforma::PedidoDeDownload& pedido)
        -> std::optional<std::filesystem::path> {
        auto reservado = reservar_download(pasta ? pasta() : std::filesystem::path(), pedido.nome_sugerido);
        if (!reservado) {
            registrar("[miru][casca] download recusado: " + reservado.erro());
            return std::nullopt;
        }
        return *reservado;
    };
    p->ao_terminar_download = std::move(acoes.ao_terminar_download);
    // The callbacks hold their own copies of the origin, because the policy outlives this
    // function's parameters.
    p->permitir = [origem_do_whatsapp](const PedidoDePermissao& pedido) {
        return permissao_da_conta(origem_do_whatsapp, pedido);
    };
    p->origens_com_notificacoes = {origem_do_whatsapp};
    p->notificar = std::move(acoes.notificar);
    p->ferramentas_de_desenvolvedor = ferramentas_de_desenvolvedor;
    p->microfone = true;
    return p;
}

std::shared_ptr<const plataforma::PoliticaDaWebview> politica_do_app() {
    auto p = std::make_shared<plataforma::PoliticaDaWebview>();
    p->navegar = navegacao_do_app;
    p->ferramentas_de_desenvolvedor = true;
    return p;
}

// Only the exact value "1" counts; "true" or "yes" leaves the tools off.
bool ferramentas_nas_contas() { return ambiente::ler("MIRU_CLIENTE_DEVTOOLS") == "1"; }

FiltroDeMensagens::FiltroDeMensagens(std::string conta, std::string origem_do_whatsapp, Relogio relogio)
    : conta_(std::move(conta)), origem_do_whatsapp_(std::move(origem_do_whatsapp)), relogio_(std::move(relogio)) {}

// Stops at the first failed check, so a message is logged under one reason. Exactly 1 MiB still
// passes.
bool FiltroDeMensagens::aceitar(const plataforma::MensagemDaPagina& mensagem) {
    if (!mensagem.do_documento_principal) {
        recusar("nao veio do documento principal");
        return false;
    }
    if (origem_de(mensagem.endereco) != origem_do_whatsapp_) {
        recusar("documento fora do WhatsApp Web (" + origem_de(mensagem.endereco).value_or("sem origem") + ")");
        return false;
    }
    if (mensagem.texto.size() > kTamanhoMaximoDaMensagem) {
        recusar("maior que 1 MiB (" + std::to_string(mensagem.texto.size()) + " bytes)");
        return false;
    }
    return true;
}

void FiltroDeMensagens::recusar(const std::string& motivo) {
    // A page can post in a loop: one line a minute says it is happening, with how many were
    // dropped without a line since.
    const auto agora = relogio_();
    // The first refusal is logged at once because no earlier time is set. With a line at 0 s and
    // five refusals by 50 s, those five are only counted; one at 70 s writes a line ending in "e
    // mais 5".
    if (ultimo_registro_ && agora - *ultimo_registro_ < std::chrono::minutes(1)) {
        ++caladas_;
        return;
    }
    std::string linha = "[miru] mensagem da pagina de " + conta_ + " descartada: " + motivo;
    if (caladas_ > 0) linha += " (e mais " + std::to_string(caladas_) + " desde a ultima linha)";
    registrar(linha);
    // The minute runs from the last written line, not the last refusal, so a page that posts
    // without pause still produces a line each minute.
    ultimo_registro_ = agora;
    caladas_ = 0;
}

}  // namespace miru::webview
