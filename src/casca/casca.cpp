// The shell's construction and its state, created once by abrir_casca.
#include "casca/casca.h"

#include "casca/pasta_da_conta.h"
#include "casca/sessoes_anteriores.h"

namespace miru::casca {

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
        !mudar_sessoes(*pasta_de_dados_ / "sessoes", *pasta_local_ / "sessoes", perfis_a_apagar_))
        pasta_local_ = pasta_de_dados_;  // they stay where they are for this run
    renomear_pastas_com_maiusculas(pasta_local_.value_or(plataforma_.pasta_temporaria()) / "sessoes",
                                   [this](const std::filesystem::path& p) { return perfis_a_apagar_.anotado(p); });
    estado_ = std::make_shared<EstadoCasca>(std::move(argumentos), std::move(credenciais), std::move(canal));
}

std::shared_ptr<EstadoCasca> Casca::estado() const {
    std::lock_guard guarda(trava_do_estado_);
    return estado_;
}

void Casca::encerrar() { espera_da_ui_.liberar(); }

}  // namespace miru::casca
