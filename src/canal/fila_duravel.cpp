#include "canal/fila_duravel.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include <sodium.h>

#include "comum/log.h"

namespace miru::canal {

namespace {

constexpr auto kEntreGravacoes = std::chrono::milliseconds(100);
constexpr std::size_t kTextosPorGravacao = 64;

constexpr const char* kCriarFila =
    "CREATE TABLE IF NOT EXISTS fila_de_saida (seq INTEGER PRIMARY KEY, dono TEXT NOT NULL, "
    "conta TEXT NOT NULL, classe INTEGER NOT NULL, texto BLOB NOT NULL)";
constexpr const char* kCriarDonos =
    "CREATE TABLE IF NOT EXISTS donos_dos_tokens (token TEXT PRIMARY KEY, dono TEXT NOT NULL)";

Resultado<void> criar_tabelas(armazem::Banco& banco) {
    if (auto r = banco.executar(kCriarFila); !r) return r;
    return banco.executar(kCriarDonos);
}

std::string resumo_do_token(const std::string& token) {
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

// One person, however the e-mail was typed at the login.
std::string email_normalizado(const std::string& email) {
    auto inicio = email.find_first_not_of(" \t\r\n");
    auto fim = email.find_last_not_of(" \t\r\n");
    std::string e = inicio == std::string::npos ? std::string() : email.substr(inicio, fim - inicio + 1);
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "email:" + e;
}

}  // namespace

std::string dono_do_token(armazem::Banco& banco, const std::string& token) {
    const std::string resumo = resumo_do_token(token);
    auto linhas = banco.consultar("SELECT dono FROM donos_dos_tokens WHERE token = ?", {resumo});
    if (linhas && !linhas->empty()) return armazem::texto(linhas->front().front());
    return "token:" + resumo;
}

Resultado<void> registrar_login_na_fila(const std::filesystem::path& pasta_de_dados, const std::string& token,
                                        const std::string& email) {
    auto banco = armazem::Banco::abrir_na_pasta(pasta_de_dados);
    if (!banco) return erro(banco.erro());
    if (auto r = criar_tabelas(**banco); !r) return r;
    const std::string dono = email_normalizado(email);
    std::int64_t apagados = 0;
    auto feito = (*banco)->em_transacao([&]() -> Resultado<void> {
        if (auto r = (*banco)->executar("DELETE FROM fila_de_saida WHERE dono <> ?", {dono}); !r) return r;
        apagados = (*banco)->alteradas();
        if (auto r = (*banco)->executar("DELETE FROM donos_dos_tokens WHERE dono <> ?", {dono}); !r) return r;
        return (*banco)->executar("INSERT OR REPLACE INTO donos_dos_tokens (token, dono) VALUES (?, ?)",
                                  {resumo_do_token(token), dono});
    });
    if (!feito) return feito;
    if (apagados > 0)
        registrar("[miru][canal] login de outra pessoa: " + std::to_string(apagados) +
                  " textos guardados da anterior apagados");
    return sucesso();
}

Resultado<FilaDuravel::Abertura> FilaDuravel::abrir(const std::filesystem::path& pasta_de_dados,
                                                    const std::string& token) {
    auto banco = armazem::Banco::abrir_na_pasta(pasta_de_dados);
    if (!banco) return erro(banco.erro());
    if (auto r = criar_tabelas(**banco); !r) return erro(r.erro());
    const std::string dono = dono_do_token(**banco, token);
    Abertura abertura;
    auto maximo = (*banco)->consultar("SELECT coalesce(max(seq), 0) FROM fila_de_saida");
    if (!maximo) return erro(maximo.erro());
    abertura.proximo_seq = static_cast<std::uint64_t>(armazem::inteiro(maximo->front().front())) + 1;
    auto linhas = (*banco)->consultar("SELECT seq, conta, classe, texto FROM fila_de_saida WHERE dono = ? ORDER BY seq",
                                      {dono});
    if (!linhas) return erro(linhas.erro());
    std::size_t bytes = 0;
    for (auto& linha : *linhas) {
        TextoNaFila t;
        t.seq = static_cast<std::uint64_t>(armazem::inteiro(linha[0]));
        t.conta = armazem::texto(linha[1]);
        t.classe = armazem::inteiro(linha[2]) == static_cast<int>(ClasseDoTexto::evento) ? ClasseDoTexto::evento
                                                                                       : ClasseDoTexto::resposta;
        t.texto = armazem::texto(linha[3]);
        bytes += t.texto.size();
        abertura.guardados.push_back(std::move(t));
    }
    if (!abertura.guardados.empty())
        registrar("[miru][canal] armazem da fila com " + std::to_string(abertura.guardados.size()) + " textos (" +
                  std::to_string(bytes) + " bytes) de antes; vao primeiro");
    abertura.fila = std::shared_ptr<FilaDuravel>(new FilaDuravel(std::move(banco).valor(), dono));
    return abertura;
}

FilaDuravel::FilaDuravel(std::unique_ptr<armazem::Banco> banco, std::string dono)
    : banco_(std::move(banco)), dono_(std::move(dono)), fio_([this] { trabalhar(); }) {}

FilaDuravel::~FilaDuravel() {
    {
        std::lock_guard guarda(trava_);
        parar_ = true;
    }
    mudou_.notify_all();
    fio_.join();
}

void FilaDuravel::gravar(const TextoNaFila& texto) {
    bool cheio;
    {
        std::lock_guard guarda(trava_);
        a_inserir_.emplace(texto.seq, texto);
        cheio = a_inserir_.size() >= kTextosPorGravacao;
    }
    if (cheio) mudou_.notify_all();
}

void FilaDuravel::apagar(std::uint64_t seq) {
    std::lock_guard guarda(trava_);
    // Confirmed before it was ever written: nothing reaches the disk.
    if (a_inserir_.erase(seq)) return;
    a_apagar_.push_back(seq);
}

void FilaDuravel::descarregar() {
    std::unique_lock guarda(trava_);
    const std::uint64_t pedido = ++pedidos_;
    mudou_.notify_all();
    mudou_.wait(guarda, [&] { return escritos_ >= pedido || parar_; });
}

void FilaDuravel::trabalhar() {
    std::unique_lock guarda(trava_);
    for (;;) {
        mudou_.wait_for(guarda, kEntreGravacoes, [&] {
            return parar_ || pedidos_ > escritos_ || a_inserir_.size() >= kTextosPorGravacao;
        });
        const std::uint64_t pedidos = pedidos_;
        auto inserir = std::move(a_inserir_);
        auto apagar = std::move(a_apagar_);
        a_inserir_.clear();
        a_apagar_.clear();
        const bool parar = parar_;
        guarda.unlock();
        Resultado<void> escrito = sucesso();
        if (!inserir.empty() || !apagar.empty()) escrito = escrever(inserir, apagar);
        if (escrito) {
            if (falhou_) registrar("[miru][canal] fila de saida gravada de novo");
            falhou_ = false;
        } else if (!falhou_) {
            falhou_ = true;
            registrar("[miru][canal] falha ao gravar a fila de saida (tento de novo): " + escrito.erro());
        }
        guarda.lock();
        if (!escrito) {
            // A full disk or a busy file: the batch is tried again with the next one. A row
            // confirmed meanwhile was queued for deletion, which runs after the insert.
            for (auto& [seq, t] : inserir) a_inserir_.emplace(seq, std::move(t));
            a_apagar_.insert(a_apagar_.begin(), apagar.begin(), apagar.end());
        }
        escritos_ = pedidos;
        mudou_.notify_all();
        // Ending: one last try, kept or not (the memory queue is going anyway).
        if (parar && (!escrito || (a_inserir_.empty() && a_apagar_.empty()))) return;
    }
}

Resultado<void> FilaDuravel::escrever(const std::map<std::uint64_t, TextoNaFila>& inserir,
                                      const std::vector<std::uint64_t>& apagar) {
    return banco_->em_transacao([&]() -> Resultado<void> {
        for (const auto& [seq, t] : inserir) {
            if (auto r = banco_->executar(
                    "INSERT OR REPLACE INTO fila_de_saida (seq, dono, conta, classe, texto) VALUES (?, ?, ?, ?, ?)",
                    {static_cast<std::int64_t>(seq), dono_, t.conta, static_cast<std::int64_t>(t.classe), t.texto});
                !r)
                return r;
        }
        for (std::uint64_t seq : apagar)
            if (auto r = banco_->executar("DELETE FROM fila_de_saida WHERE seq = ?", {static_cast<std::int64_t>(seq)}); !r)
                return r;
        return sucesso();
    });
}

}  // namespace miru::canal
