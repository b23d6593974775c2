/*
 * Gathers what an account's webview is created from: its rectangle, browser arguments, profile
 * folder and policy. acoes_da_vista supplies the callbacks through which the view's events reach
 * the shell, and opcoes_da_vista moves them into the policy. No view is created here.
 */
#include "casca/vista_da_conta.h"

#include <algorithm>
#include <cmath>

#include "casca/casca.h"
#include "servicos/janelas.h"
#include "webview/origem.h"

namespace miru::casca {

bool rotulo_do_app(const std::string& id) { return id == janelas::kCasca || id == janelas::kLogin; }

namespace {
// The toolkit places views in whole pixels within a window no display can make larger than this;
// a value outside (or not a number at all) would not convert.
constexpr double kMaiorCoordenada = 32767;
double limitar(double valor, double minimo) {
    // Comparisons with NaN are false, so clamp would hand it back unchanged. Other values are cut
    // to the range: with a minimum of 0, -5 becomes 0 and 40000 becomes 32767.
    if (std::isnan(valor)) return 0;
    return std::clamp(valor, minimo, kMaiorCoordenada);
}
}  // namespace

plataforma::Retangulo retangulo_da_area(const AreaConversa& a) {
    // A position may be negative, but a width or height below zero becomes 0.
    return {limitar(a.x, -kMaiorCoordenada), limitar(a.y, -kMaiorCoordenada), limitar(a.largura, 0),
            limitar(a.altura, 0)};
}

std::string argumentos_com_proxy(const std::string& proxy) {
    return "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --proxy-server=" + proxy;
}

plataforma::OpcoesWebview opcoes_da_vista(const std::string& conta, const std::string& url,
                                          const std::filesystem::path& pasta_de_perfil,
                                          const std::optional<std::string>& argumentos_do_navegador,
                                          const AreaConversa& area, webview::AcoesDaConta acoes) {
    plataforma::OpcoesWebview opcoes;
    opcoes.rotulo = conta;
    opcoes.url = url;
    opcoes.pasta_de_perfil = pasta_de_perfil;
    opcoes.argumentos_do_navegador = argumentos_do_navegador;
    opcoes.retangulo = retangulo_da_area(area);
    // The policy's origin is taken from the same url the view opens, so the two must not be set
    // apart.
    opcoes.politica = webview::politica_da_conta(webview::origem_de(url).value_or(""),
                                                 webview::ferramentas_nas_contas(), std::move(acoes));
    return opcoes;
}

webview::AcoesDaConta Casca::acoes_da_vista(const std::string& conta) {
    webview::AcoesDaConta acoes;
    // The folder is asked for at each call, not fixed when the view is made.
    acoes.pasta_de_downloads = [&p = plataforma_] { return p.pasta_de_downloads(); };
    acoes.conta = conta;
    acoes.ao_terminar_download = [this](const std::filesystem::path& arquivo, bool concluido) {
        avisos_de_download_.terminado(arquivo, concluido);
    };
    acoes.ao_passar_do_limite = [this](const std::filesystem::path& arquivo) {
        avisos_de_download_.grande_demais(arquivo);
    };
    // The id is copied, since the callback outlives this call. `this` is only a pointer, so the
    // Casca must outlive the callbacks.
    acoes.notificar = [this, conta](const plataforma::NotificacaoDaPagina& n) { notificar_da_pagina(conta, n); };
    acoes.agendar = agendar_;
    return acoes;
}

}  // namespace miru::casca
