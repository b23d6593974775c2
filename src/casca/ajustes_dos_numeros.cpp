#include "casca/ajustes_dos_numeros.h"

#include <algorithm>

#include "comum/log.h"

namespace miru::casca {

bool silenciado(const AjustesDoNumero& ajustes, std::int64_t agora) {
    return ajustes.silencio_ate && *ajustes.silencio_ate > agora;
}

int zoom_com_passo(int zoom, int passos) {
    return std::clamp(zoom + passos * kPassoDoZoom, kZoomMinimo, kZoomMaximo);
}

namespace {
constexpr const char* kCriar =
    "CREATE TABLE IF NOT EXISTS ajustes_dos_numeros (conta TEXT PRIMARY KEY NOT NULL, cor INTEGER, "
    "zoom INTEGER NOT NULL DEFAULT 100, silencio_ate INTEGER)";

// A row written by another version, or by hand, loses only what does not read.
AjustesDoNumero ler(const armazem::Linha& linha) {
    AjustesDoNumero a;
    if (std::holds_alternative<std::int64_t>(linha[1])) {
        const auto v = std::get<std::int64_t>(linha[1]);
        if (v >= 0 && v < kCores) a.cor = static_cast<int>(v);
    }
    if (std::holds_alternative<std::int64_t>(linha[2])) {
        const auto v = std::get<std::int64_t>(linha[2]);
        if (v >= kZoomMinimo && v <= kZoomMaximo) a.zoom = static_cast<int>(v);
    }
    if (std::holds_alternative<std::int64_t>(linha[3])) a.silencio_ate = std::get<std::int64_t>(linha[3]);
    return a;
}
}  // namespace

AjustesDosNumeros::AjustesDosNumeros(std::optional<std::filesystem::path> pasta_de_dados)
    : pasta_de_dados_(std::move(pasta_de_dados)) {}

void AjustesDosNumeros::carregar() const {
    if (carregados_) return;
    carregados_ = true;
    if (!pasta_de_dados_) return;
    auto banco = armazem::Banco::abrir_na_pasta(*pasta_de_dados_);
    if (!banco) {
        registrar("[miru][casca] ajustes dos numeros sem armazem (valem so ate o fim): " + banco.erro());
        return;
    }
    banco_ = std::move(banco).valor();
    if (auto criada = banco_->executar(kCriar); !criada) {
        registrar("[miru][casca] ajustes dos numeros sem tabela (valem so ate o fim): " + criada.erro());
        banco_.reset();
        return;
    }
    auto linhas = banco_->consultar("SELECT conta, cor, zoom, silencio_ate FROM ajustes_dos_numeros");
    if (!linhas) {
        registrar("[miru][casca] ajustes dos numeros ilegiveis: " + linhas.erro());
        return;
    }
    for (const auto& linha : *linhas) numeros_[armazem::texto(linha[0])] = ler(linha);
}

AjustesDosNumeros::~AjustesDosNumeros() = default;

AjustesDoNumero AjustesDosNumeros::de(const std::string& conta) const {
    carregar();
    auto it = numeros_.find(conta);
    return it == numeros_.end() ? AjustesDoNumero{} : it->second;
}

void AjustesDosNumeros::definir(const std::string& conta, const AjustesDoNumero& a) {
    carregar();
    if (auto it = numeros_.find(conta); it != numeros_.end() && it->second == a) return;
    numeros_[conta] = a;
    if (!banco_) return;
    std::vector<armazem::Valor> valores{conta, nullptr, std::int64_t{a.zoom}, nullptr};
    if (a.cor) valores[1] = std::int64_t{*a.cor};
    if (a.silencio_ate) valores[3] = *a.silencio_ate;
    if (auto feito = banco_->executar(
            "INSERT INTO ajustes_dos_numeros (conta, cor, zoom, silencio_ate) VALUES (?, ?, ?, ?) "
            "ON CONFLICT (conta) DO UPDATE SET cor = excluded.cor, zoom = excluded.zoom, "
            "silencio_ate = excluded.silencio_ate",
            valores);
        !feito)
        registrar("[miru][casca] ajustes de " + conta + " nao gravados: " + feito.erro());
}

void AjustesDosNumeros::esquecer(const std::string& conta) {
    carregar();
    numeros_.erase(conta);
    if (!banco_) return;
    if (auto feito = banco_->executar("DELETE FROM ajustes_dos_numeros WHERE conta = ?", {conta}); !feito)
        registrar("[miru][casca] ajustes de " + conta + " nao apagados: " + feito.erro());
}

}  // namespace miru::casca
