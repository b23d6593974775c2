#include "canal/marcas.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "armazem/banco.h"
#include "canal/json.h"
#include "comum/log.h"

namespace miru::canal {

void avancar(MarcaDeMensagens& marca, std::int64_t t, const std::string& id) {
    if (t < marca.t) return;
    if (t > marca.t) {
        marca.t = t;
        marca.ids.clear();
    }
    if (std::find(marca.ids.begin(), marca.ids.end(), id) == marca.ids.end()) marca.ids.push_back(id);
}

MarcaDeMensagens a_mais_nova(MarcaDeMensagens a, const MarcaDeMensagens& b) {
    if (b.t > a.t) return b;
    if (b.t == a.t)
        for (const auto& id : b.ids) avancar(a, b.t, id);
    return a;
}

std::optional<MarcaDeMensagens> MarcasEmMemoria::ler(const std::string& conta) {
    std::lock_guard trava(trava_);
    auto it = marcas_.find(conta);
    if (it == marcas_.end()) return std::nullopt;
    return it->second;
}

void MarcasEmMemoria::gravar(const std::string& conta, const MarcaDeMensagens& marca) {
    std::lock_guard trava(trava_);
    marcas_[conta] = marca;
}

namespace {

// "YYYY-MM-DDTHH:MM:SS[.fraction]Z" (the channel's own form) to whole seconds.
std::optional<std::int64_t> segundos_de(std::string_view texto) {
    if (texto.size() < 20 || texto[4] != '-' || texto[7] != '-' || texto[10] != 'T' || texto[13] != ':' ||
        texto[16] != ':' || texto.back() != 'Z')
        return std::nullopt;
    auto numero = [&](std::size_t de, std::size_t tamanho) -> std::optional<int> {
        int valor = 0;
        const char* fim = texto.data() + de + tamanho;
        auto [p, erro] = std::from_chars(texto.data() + de, fim, valor);
        if (erro != std::errc{} || p != fim) return std::nullopt;
        return valor;
    };
    auto ano = numero(0, 4), mes = numero(5, 2), dia = numero(8, 2);
    auto hora = numero(11, 2), minuto = numero(14, 2), segundo = numero(17, 2);
    if (!ano || !mes || !dia || !hora || !minuto || !segundo) return std::nullopt;
    const std::chrono::year_month_day data{std::chrono::year(*ano), std::chrono::month(static_cast<unsigned>(*mes)),
                                           std::chrono::day(static_cast<unsigned>(*dia))};
    if (!data.ok()) return std::nullopt;
    const auto dias = std::chrono::sys_days(data).time_since_epoch().count();
    return static_cast<std::int64_t>(dias) * 86400 + *hora * 3600 + *minuto * 60 + *segundo;
}

}  // namespace

std::optional<MensagemRelatada> mensagem_relatada(std::string_view texto) {
    // Most texts are other kinds: the kind is looked for before parsing.
    if (texto.find(R"("tipo":"mensagem")") == std::string_view::npos) return std::nullopt;
    const auto m = json::parse(texto, nullptr, false);
    if (!m.is_object() || m.value("tipo", json()) != "mensagem") return std::nullopt;
    const auto conta = m.find("contaId");
    const auto id = m.find("id");
    const auto recebida = m.find("recebidaEm");
    if (conta == m.end() || !conta->is_string() || id == m.end() || !id->is_string() || recebida == m.end() ||
        !recebida->is_string())
        return std::nullopt;
    const auto t = segundos_de(recebida->get<std::string>());
    if (!t) return std::nullopt;
    return MensagemRelatada{conta->get<std::string>(), *t, id->get<std::string>()};
}

void confirmar_mensagens(ArmazemDeMarcas& marcas, const std::vector<std::string>& textos) {
    std::map<std::string, MarcaDeMensagens> novas;
    for (const auto& texto : textos) {
        auto m = mensagem_relatada(texto);
        if (!m) continue;
        auto it = novas.find(m->conta);
        if (it == novas.end()) it = novas.emplace(m->conta, marcas.ler(m->conta).value_or(MarcaDeMensagens{})).first;
        avancar(it->second, m->t, m->id);
    }
    // One write per account and batch: a busy channel confirms many texts at once.
    for (const auto& [conta, marca] : novas) marcas.gravar(conta, marca);
}

MarcasNoBanco::MarcasNoBanco(std::filesystem::path pasta_de_dados) : pasta_(std::move(pasta_de_dados)) {}
MarcasNoBanco::~MarcasNoBanco() = default;

armazem::Banco* MarcasNoBanco::banco() {
    if (tentou_) return banco_.get();
    tentou_ = true;
    auto aberto = armazem::Banco::abrir_na_pasta(pasta_);
    Resultado<void> criada = aberto ? (*aberto)->executar(
                                          "CREATE TABLE IF NOT EXISTS marcas_de_mensagens (conta TEXT PRIMARY KEY, "
                                          "numero TEXT NOT NULL, t INTEGER NOT NULL, ids TEXT NOT NULL)")
                                    : Resultado<void>(erro(aberto.erro()));
    if (!criada) {
        registrar("[miru][canal] marcas de mensagens so na memoria: " + criada.erro());
        return nullptr;
    }
    banco_ = std::move(*aberto);
    return banco_.get();
}

std::optional<MarcaDeMensagens> MarcasNoBanco::ler(const std::string& conta) {
    std::lock_guard trava(trava_);
    auto* b = banco();
    if (!b) return memoria_.ler(conta);
    auto linhas = b->consultar("SELECT numero, t, ids FROM marcas_de_mensagens WHERE conta = ?", {conta});
    if (!linhas || linhas->empty()) return std::nullopt;
    const auto& linha = linhas->front();
    MarcaDeMensagens marca{armazem::inteiro(linha.at(1)), {}, armazem::texto(linha.at(0))};
    const auto ids = json::parse(armazem::texto(linha.at(2)), nullptr, false);
    if (ids.is_array())
        for (const auto& id : ids)
            if (id.is_string()) marca.ids.push_back(id.get<std::string>());
    return marca;
}

void MarcasNoBanco::gravar(const std::string& conta, const MarcaDeMensagens& marca) {
    std::lock_guard trava(trava_);
    auto* b = banco();
    if (!b) {
        memoria_.gravar(conta, marca);
        return;
    }
    auto feito = b->executar(
        "INSERT INTO marcas_de_mensagens (conta, numero, t, ids) VALUES (?, ?, ?, ?) "
        "ON CONFLICT(conta) DO UPDATE SET numero = excluded.numero, t = excluded.t, ids = excluded.ids",
        {conta, marca.numero, marca.t, json(marca.ids).dump()});
    if (!feito) registrar("[miru][canal] marca de mensagens de " + conta + " nao gravada: " + feito.erro());
}

}  // namespace miru::canal
