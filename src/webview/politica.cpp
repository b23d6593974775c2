#include "webview/politica.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <system_error>

#include <nlohmann/json.hpp>

#include "comum/log.h"
#include "comum/utf8.h"
#include "plataforma/arquivo_atomico.h"
#include "servicos/ambiente.h"
#include "webview/downloads.h"
#include "webview/notificacoes.h"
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

bool quadro_pode_carregar(std::string_view endereco) {
    const std::string esquema = esquema_de(endereco);
    return esquema == "http" || esquema == "https" || esquema == "blob" || esquema == "about";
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

namespace {

// Unicode's format characters (category Cf): invisible, and some reorder what is shown — a
// "fatura\u202Efdp.exe" reads as "fatura" + "exe.pdf".
bool caractere_de_formato(char32_t c) {
    return c == 0xAD || (c >= 0x600 && c <= 0x605) || c == 0x61C || c == 0x6DD || c == 0x70F || c == 0x8E2 ||
           c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB) || c == 0x110BD || c == 0x110CD || (c >= 0x13430 && c <= 0x1343F) ||
           (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) || c == 0xE0001 ||
           (c >= 0xE0020 && c <= 0xE007F);
}

void sem_pontos_nem_espacos_no_fim(std::string& nome) {
    while (!nome.empty() && (nome.back() == '.' || nome.back() == ' ')) nome.pop_back();
}

// Windows opens a device, not a file, for these names whatever their extension ("CON.txt",
// "com1.tar.gz"), and ignores spaces before the extension.
bool nome_de_dispositivo(std::string_view nome) {
    std::string base(nome.substr(0, nome.find('.')));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (auto& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL") return true;
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' && base[3] <= '9';
}

}  // namespace

std::string nome_de_arquivo_seguro(std::string_view sugerido) {
    if (const auto barra = sugerido.find_last_of("/\\"); barra != std::string_view::npos)
        sugerido.remove_prefix(barra + 1);
    std::string nome;
    for (std::size_t i = 0; i < sugerido.size();) {
        char32_t c = 0;
        const std::size_t n = utf8::decodificar(sugerido, i, c);
        if (n == 0) {  // not UTF-8: no file system takes it for the same name everywhere
            nome += '_';
            ++i;
            continue;
        }
        i += n;
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || caractere_de_formato(c)) continue;
        constexpr std::string_view kRecusados = "<>:\"|?*";
        if (c < 0x80 && kRecusados.find(static_cast<char>(c)) != std::string_view::npos) nome += '_';
        else utf8::anexar(nome, c);
    }
    const auto inicio = nome.find_first_not_of(". ");
    nome = inicio == std::string::npos ? std::string() : nome.substr(inicio);
    sem_pontos_nem_espacos_no_fim(nome);
    // Room for " (9999)" within the 255 bytes most file systems allow, cut on a UTF-8 boundary.
    constexpr std::size_t kMaximo = 240;
    if (nome.size() > kMaximo) {
        std::size_t corte = kMaximo;
        while (corte > 0 && (static_cast<unsigned char>(nome[corte]) & 0xC0) == 0x80) --corte;
        nome.resize(corte);
        sem_pontos_nem_espacos_no_fim(nome);  // the cut may end on one
    }
    if (nome.empty()) return "download";
    return nome_de_dispositivo(nome) ? "_" + nome : nome;
}

namespace {
// The engines' names for a download in progress, beside its final name.
constexpr std::string_view kSufixosParciais[] = {".wkdownload", ".crdownload", ".partial"};

bool termina_com_sufixo_parcial(std::string_view nome) {
    for (const auto sufixo : kSufixosParciais)
        if (nome.size() >= sufixo.size()) {
            const auto fim = nome.substr(nome.size() - sufixo.size());
            bool igual = true;
            for (std::size_t i = 0; i < sufixo.size(); ++i)
                igual = igual && std::tolower(static_cast<unsigned char>(fim[i])) == sufixo[i];
            if (igual) return true;
        }
    return false;
}

bool parcial_existe(const std::filesystem::path& caminho) {
    std::error_code falha;
    for (const auto sufixo : kSufixosParciais) {
        auto parcial = caminho;
        parcial += std::string(sufixo);
        if (std::filesystem::exists(std::filesystem::symlink_status(parcial, falha))) return true;
    }
    return false;
}
}  // namespace

Resultado<std::filesystem::path> reservar_download(const std::filesystem::path& pasta,
                                                   std::string_view nome_sugerido) {
    if (pasta.empty()) return erro("sem pasta de downloads");
    std::error_code falha;
    std::filesystem::create_directories(pasta, falha);
    if (falha) return erro("pasta de downloads indisponivel: " + falha.message());
    std::string nome = nome_de_arquivo_seguro(nome_sugerido);
    // A page's file never takes the name of another download's partial file.
    if (termina_com_sufixo_parcial(nome)) nome += "_";
    const auto ponto = nome.rfind('.');
    const bool tem_extensao = ponto != std::string::npos && ponto > 0;
    const std::string base = tem_extensao ? nome.substr(0, ponto) : nome;
    const std::string extensao = tem_extensao ? nome.substr(ponto) : "";
    for (int n = 0; n < 10000; ++n) {
        const std::string tentativa = n == 0 ? nome : base + " (" + std::to_string(n) + ")" + extensao;
        // The name is UTF-8 whatever the system's code page.
        const auto caminho = pasta / std::filesystem::path(std::u8string(tentativa.begin(), tentativa.end()));
        // Created here or not at all, so two downloads never share a name and none overwrites a
        // file (a C library whose fopen ignores "x" would write over it).
        if (parcial_existe(caminho)) continue;  // its name belongs to a download under way
        auto criado = plataforma::criar_arquivo_novo(caminho);
        if (!criado) return erro("nao foi possivel criar " + texto_do_caminho(caminho) + ": " + criado.erro());
        if (*criado) return caminho;
    }
    return erro("nomes esgotados para " + nome);
}

std::uint64_t limite_do_download(const std::filesystem::path& destino) {
    std::error_code falha;
    const auto espaco = std::filesystem::space(destino.parent_path(), falha);
    if (falha) return kTamanhoMaximoDoDownload;
    return limite_com_espaco_livre(espaco.available);
}

std::uint64_t limite_com_espaco_livre(std::uint64_t livre) {
    return std::min(kTamanhoMaximoDoDownload, livre > kMargemDoDisco ? livre - kMargemDoDisco : 0);
}

std::shared_ptr<const plataforma::PoliticaDaWebview> politica_da_conta(std::string origem_do_whatsapp,
                                                                        bool ferramentas_de_desenvolvedor,
                                                                        AcoesDaConta acoes) {
    auto p = std::make_shared<plataforma::PoliticaDaWebview>();
    auto registro = std::make_shared<RegistroLimitado>(acoes.relogio);
    const std::string conta = acoes.conta;
    p->recusar = [registro](std::string_view tipo, const std::string& linha) { registro->registrar(tipo, linha); };
    // The seller's browser opens for a link, not for a page in a loop.
    struct Navegador {
        Cota rajada{kNavegadorRajada, kJanelaDaRajada};
        Cota minuto{kNavegadorPorMinuto, std::chrono::minutes(1)};
    };
    p->navegar = [origem_do_whatsapp, registro, conta, relogio = acoes.relogio,
                  navegador = std::make_shared<Navegador>()](const PedidoDeNavegacao& pedido) {
        const auto destino = navegacao_da_conta(origem_do_whatsapp, pedido);
        if (destino != DestinoDaNavegacao::no_navegador) return destino;
        const auto agora = relogio();
        if (navegador->rajada.aceitar(agora) && navegador->minuto.aceitar(agora)) return destino;
        registro->registrar("navegador", "[miru][casca] navegador nao aberto pela conta " + conta +
                                             ": enderecos demais em pouco tempo (" + endereco_no_log(pedido.endereco) +
                                             ")");
        return DestinoDaNavegacao::recusada;
    };
    p->baixar = [pasta = acoes.pasta_de_downloads, origem_do_whatsapp, registro, conta,
                 limite = std::make_shared<LimiteDeDownloads>(acoes.conta, acoes.relogio)](
                    const plataforma::PedidoDeDownload& pedido) -> std::optional<std::filesystem::path> {
        // Judged by who made it: a file of the WhatsApp Web origin (a blob: made there, or its
        // own address). A frame's blob:, a data: address or another site's file is not the page's,
        // whatever made it a download (a download attribute, an attachment, the type).
        if (origem_de(pedido.endereco) != origem_do_whatsapp) {
            registro->registrar("download-origem", "[miru][casca] download de outra origem recusado na conta " + conta +
                                                       ": " + endereco_no_log(pedido.endereco));
            return std::nullopt;
        }
        // Before any file exists: a page in a loop fills nothing.
        if (!limite->aceitar()) return std::nullopt;
        auto reservado = reservar_download(pasta ? pasta() : std::filesystem::path(), pedido.nome_sugerido);
        if (!reservado) {
            registro->registrar("download-reserva", "[miru][casca] download recusado: " + reservado.erro());
            return std::nullopt;
        }
        return *reservado;
    };
    p->ao_terminar_download = std::move(acoes.ao_terminar_download);
    p->limite_do_download = limite_do_download;
    p->ao_passar_do_limite = std::move(acoes.ao_passar_do_limite);
    p->permitir = [origem_do_whatsapp](const PedidoDePermissao& pedido) {
        return permissao_da_conta(origem_do_whatsapp, pedido);
    };
    p->origens_com_notificacoes = {origem_do_whatsapp};
    if (acoes.notificar) {
        auto notificacoes =
            std::make_shared<NotificacoesDaConta>(std::move(acoes.notificar), std::move(acoes.agendar), acoes.relogio);
        p->notificar = [notificacoes](const plataforma::NotificacaoDaPagina& n) { notificacoes->notificar(n); };
    }
    p->ferramentas_de_desenvolvedor = ferramentas_de_desenvolvedor;
    p->microfone = true;
    // Sellers write to customers in Brazilian Portuguese all day.
    p->idiomas_da_ortografia = {"pt_BR"};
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
    : conta_(std::move(conta)), origem_do_whatsapp_(std::move(origem_do_whatsapp)), relogio_(relogio),
      registro_(std::move(relogio)) {}

bool FiltroDeMensagens::aceitar(const plataforma::MensagemDaPagina& mensagem) {
    if (!mensagem.do_documento_principal) {
        recusar("quadro", "nao veio do documento principal");
        return false;
    }
    if (origem_de(mensagem.endereco) != origem_do_whatsapp_) {
        recusar("origem", "documento fora do WhatsApp Web (" +
                              endereco_no_log(origem_de(mensagem.endereco).value_or("sem origem")) + ")");
        return false;
    }
    if (mensagem.texto.size() > kTamanhoMaximoDaMensagem) {
        recusar("tamanho", "maior que 1 MiB (" + std::to_string(mensagem.texto.size()) + " bytes)");
        return false;
    }
    // Both budgets are judged before either is spent, so a refused message costs nothing.
    const auto agora = relogio_();
    auto mensagens = mensagens_;
    if (!mensagens.tirar(agora, 1) || !bytes_.tirar(agora, static_cast<double>(mensagem.texto.size()))) {
        mensagens_.tirar(agora, 0);  // the refill is counted either way
        recusar("vazao", "a pagina passou de " + std::to_string(static_cast<int>(kMensagensPorSegundo)) +
                             " mensagens ou " + std::to_string(static_cast<int>(kBytesPorSegundo / (1024 * 1024))) +
                             " MiB por segundo");
        return false;
    }
    mensagens_ = mensagens;
    return true;
}

std::optional<std::string> FiltroDeMensagens::cortar(const std::string& texto) {
    if (texto.find("confirmacao") == std::string::npos) return std::nullopt;
    auto mensagem = nlohmann::json::parse(texto, nullptr, false);
    if (!mensagem.is_object() || mensagem.value("tipo", nlohmann::json()) != "confirmacao") return std::nullopt;
    auto dados = mensagem.find("dados");
    if (dados == mensagem.end() || !dados->is_object()) return std::nullopt;
    auto ids = dados->find("ids");
    if (ids == dados->end() || !ids->is_array() || ids->size() <= kIdsPorConfirmacao) return std::nullopt;
    recusar("confirmacao", "confirmacao com " + std::to_string(ids->size()) + " ids; so os primeiros " +
                               std::to_string(kIdsPorConfirmacao) + " valem");
    ids->erase(ids->begin() + static_cast<std::ptrdiff_t>(kIdsPorConfirmacao), ids->end());
    return mensagem.dump();
}

void FiltroDeMensagens::recusar(std::string_view tipo, const std::string& motivo) {
    registro_.registrar(tipo, "[miru] mensagem da pagina de " + conta_ + " descartada: " + motivo);
}

}  // namespace miru::webview
