#include "canal/fila_de_saida.h"

#include <algorithm>

#include "comum/log.h"

namespace miru::canal {

namespace {

constexpr auto kEntreAvisos = std::chrono::minutes(1);

// The excess of one account (or of the total) is said once a minute, with how much went since.
bool hora_de_avisar(std::optional<std::chrono::steady_clock::time_point>& ultimo,
                    std::chrono::steady_clock::time_point agora) {
    if (ultimo && agora - *ultimo < kEntreAvisos) return false;
    ultimo = agora;
    return true;
}

}  // namespace

FilaDeSaida::FilaDeSaida() : relogio_([] { return std::chrono::steady_clock::now(); }) {}

void FilaDeSaida::definir_limites(LimitesDaFila limites) {
    std::lock_guard guarda(trava_);
    limites_ = limites;
}

void FilaDeSaida::definir_relogio(Relogio relogio) {
    std::lock_guard guarda(trava_);
    relogio_ = std::move(relogio);
}

void FilaDeSaida::usar_gravador(std::shared_ptr<Gravador> gravador, std::vector<TextoNaFila> guardados,
                                std::uint64_t proximo_seq) {
    std::lock_guard guarda(trava_);
    gravador_ = std::move(gravador);
    proximo_seq_ = std::max(proximo_seq_, proximo_seq);
    for (TextoNaFila& t : guardados) {
        if (t.seq >= proximo_seq_) proximo_seq_ = t.seq + 1;
        bytes_ += t.texto.size();
        bytes_por_conta_[t.conta] += t.texto.size();
        esperando_.push_back(std::move(t));
    }
}

bool FilaDeSaida::enfileirar(std::string texto, std::string conta, ClasseDoTexto classe) {
    std::function<void()> aviso;
    std::vector<std::string> linhas;
    bool aceito = false;
    {
        std::lock_guard guarda(trava_);
        if (fechada_) return false;
        const auto agora = relogio_();
        if (classe == ClasseDoTexto::evento && limites_.por_conta &&
            bytes_por_conta_[conta] + texto.size() > limites_.por_conta) {
            Excesso& e = excesso_por_conta_[conta];
            ++e.descartados;
            if (hora_de_avisar(e.ultimo_aviso, agora)) {
                linhas.push_back("[miru][canal] a conta " + conta + " passou de " + std::to_string(limites_.por_conta) +
                                 " bytes na fila de saida: " + std::to_string(e.descartados) +
                                 " eventos descartados");
                e.descartados = 0;
            }
        } else {
            aceito = true;
            TextoNaFila t{proximo_seq_++, std::move(texto), std::move(conta), classe};
            bytes_ += t.texto.size();
            bytes_por_conta_[t.conta] += t.texto.size();
            if (gravador_ && classe != ClasseDoTexto::estado) gravador_->gravar(t);
            esperando_.push_back(std::move(t));
            if (limites_.total && bytes_ > limites_.total) aplicar_total(agora);
            if (excesso_total_.descartados && hora_de_avisar(excesso_total_.ultimo_aviso, agora)) {
                linhas.push_back("[miru][canal] a fila de saida passou de " + std::to_string(limites_.total) +
                                 " bytes: " + std::to_string(excesso_total_.descartados) +
                                 " textos mais antigos descartados");
                excesso_total_.descartados = 0;
            }
            if (consumidor_esperando_ && aviso_) {
                consumidor_esperando_ = false;
                aviso = aviso_;
            }
        }
    }
    for (const auto& linha : linhas) registrar(linha);
    if (aviso) aviso();
    return aceito;
}

// Over the total the oldest waiting texts go (a status is state and stays: it is small and the
// newest of each account is replayed anyway). Unconfirmed texts are on the wire and stay too.
void FilaDeSaida::aplicar_total(std::chrono::steady_clock::time_point) {
    for (auto it = esperando_.begin(); it != esperando_.end() && bytes_ > limites_.total;) {
        if (it->classe == ClasseDoTexto::estado || it == std::prev(esperando_.end())) {
            ++it;
            continue;
        }
        remover_da_conta(*it);
        if (gravador_) gravador_->apagar(it->seq);
        ++excesso_total_.descartados;
        it = esperando_.erase(it);
    }
}

void FilaDeSaida::remover_da_conta(const TextoNaFila& t) {
    bytes_ -= t.texto.size();
    auto it = bytes_por_conta_.find(t.conta);
    if (it == bytes_por_conta_.end()) return;
    it->second -= t.texto.size();
    if (it->second == 0) bytes_por_conta_.erase(it);
}

TextoNaFila FilaDeSaida::retirar_da_frente() {
    TextoNaFila t = std::move(esperando_.front());
    esperando_.pop_front();
    return t;
}

std::optional<TextoNaFila> FilaDeSaida::enviar_proximo() {
    std::lock_guard guarda(trava_);
    if (esperando_.empty()) {
        consumidor_esperando_ = true;
        return std::nullopt;
    }
    TextoNaFila t = retirar_da_frente();
    t.ordem = ++ordem_;
    bytes_nao_confirmados_ += t.texto.size();
    nao_confirmados_.push_back(t);
    return t;
}

std::vector<TextoNaFila> FilaDeSaida::confirmar_ate(std::uint64_t ordem) {
    std::vector<TextoNaFila> confirmados;
    std::lock_guard guarda(trava_);
    while (!nao_confirmados_.empty() && nao_confirmados_.front().ordem <= ordem) {
        TextoNaFila t = std::move(nao_confirmados_.front());
        nao_confirmados_.pop_front();
        bytes_nao_confirmados_ -= t.texto.size();
        remover_da_conta(t);
        if (gravador_ && t.classe != ClasseDoTexto::estado) gravador_->apagar(t.seq);
        confirmados.push_back(std::move(t));
    }
    return confirmados;
}

std::uint64_t FilaDeSaida::ordem_atual() const {
    std::lock_guard guarda(trava_);
    return ordem_;
}

std::size_t FilaDeSaida::devolver_nao_confirmados(bool recusado_pelo_backend) {
    std::vector<std::string> linhas;
    std::size_t devolvidos = 0;
    {
        std::lock_guard guarda(trava_);
        while (!nao_confirmados_.empty()) {
            const bool primeiro = nao_confirmados_.size() == 1;
            TextoNaFila t = std::move(nao_confirmados_.back());
            nao_confirmados_.pop_back();
            bytes_nao_confirmados_ -= t.texto.size();
            if (primeiro && recusado_pelo_backend && ++t.recusas >= 2) {
                linhas.push_back("[miru][canal] mensagem descartada apos duas recusas do backend: " +
                                 std::to_string(t.texto.size()) + " bytes, conta " + (t.conta.empty() ? "-" : t.conta));
                remover_da_conta(t);
                if (gravador_ && t.classe != ClasseDoTexto::estado) gravador_->apagar(t.seq);
                continue;
            }
            t.ordem = 0;
            esperando_.push_front(std::move(t));
            ++devolvidos;
        }
    }
    for (const auto& linha : linhas) registrar(linha);
    return devolvidos;
}

std::size_t FilaDeSaida::bytes_nao_confirmados() const {
    std::lock_guard guarda(trava_);
    return bytes_nao_confirmados_;
}

std::size_t FilaDeSaida::nao_confirmados() const {
    std::lock_guard guarda(trava_);
    return nao_confirmados_.size();
}

std::optional<std::string> FilaDeSaida::tirar() {
    std::lock_guard guarda(trava_);
    if (esperando_.empty()) {
        consumidor_esperando_ = true;
        return std::nullopt;
    }
    TextoNaFila t = retirar_da_frente();
    remover_da_conta(t);
    if (gravador_ && t.classe != ClasseDoTexto::estado) gravador_->apagar(t.seq);
    return std::move(t.texto);
}

void FilaDeSaida::descarregar() {
    std::shared_ptr<Gravador> gravador;
    {
        std::lock_guard guarda(trava_);
        gravador = gravador_;
    }
    if (gravador) gravador->descarregar();
}

void FilaDeSaida::ao_chegar(std::function<void()> aviso) {
    std::lock_guard guarda(trava_);
    aviso_ = std::move(aviso);
}

void FilaDeSaida::fechar() {
    std::lock_guard guarda(trava_);
    fechada_ = true;
    esperando_.clear();
    nao_confirmados_.clear();
    bytes_ = bytes_nao_confirmados_ = 0;
    bytes_por_conta_.clear();
    aviso_ = nullptr;
}

bool FilaDeSaida::fechada() const {
    std::lock_guard guarda(trava_);
    return fechada_;
}

std::size_t FilaDeSaida::tamanho() const {
    std::lock_guard guarda(trava_);
    return esperando_.size() + nao_confirmados_.size();
}

std::size_t FilaDeSaida::bytes() const {
    std::lock_guard guarda(trava_);
    return bytes_;
}

}  // namespace miru::canal
