// The demo seed, in one place: what a fresh simulator holds. Every seeded person signs in with
// the same demo password; each one exercises a path of the logins (see the README).
#include <cstdint>

#include "backend-dev/dados.h"
#include "backend-dev/segredos.h"
#include "canal/instante.h"

namespace miru::simulador {

namespace {

constexpr const char* kSenhaDemo = "miru-demo-2025";
// The demo second factor (Base32); GET /dev/totp gives its current code.
constexpr const char* kSegredoTotpDemo = "JBSWY3DPEHPK3PXP";

// Builds an active user of "cli-aurora" unless told otherwise; callers change the status or add a
// second factor afterwards. Each call digests the demo password again, so every person gets a
// different salt and adds one Argon2id run to the start.
Usuario pessoa(std::string id, std::string nome, std::string email, std::string papel,
               std::optional<std::string> equipe, std::vector<std::string> empresas = {"cli-aurora"}) {
    Usuario u;
    u.id = std::move(id);
    u.nome = std::move(nome);
    u.email = std::move(email);
    u.papel = std::move(papel);
    u.status = "ativo";
    u.resumo_da_senha = resumir_senha(kSenhaDemo);
    u.empresas = std::move(empresas);
    u.equipe_id = std::move(equipe);
    return u;
}

// A small generator with a fixed start, so that every run seeds the same figures.
class Sorteio {
public:
    explicit Sorteio(std::uint32_t semente) : estado_(semente) {}
    // A whole number from `de` to `ate`, both included.
    int entre(int de, int ate) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on; a signed type
        // would make the overflow undefined.
        estado_ = estado_ * 1664525u + 1013904223u;
        // The low eight bits are dropped because they repeat with short periods in this kind of
        // generator. For entre(18, 38) the span is 21, so the remainder 0 to 20 gives 18 to 38.
        // `ate` must not be below `de`: a span of zero would divide by zero.
        return de + static_cast<int>((estado_ >> 8) % static_cast<std::uint32_t>(ate - de + 1));
    }

private:
    std::uint32_t estado_;
};

// More people of "Loja Aurora", of every role and state, to fill the users screen.
void mais_pessoas(Dados& d) {
    struct Linha {
        const char* id;
        const char* nome;
        const char* email;
        const char* papel;
        // Null for someone without a team.
        const char* equipe;
        const char* status;
        long long horas_desde_o_acesso;  // < 0: never
        int contatos;
    };
    const Linha linhas[] = {
        {"usr-rita", "Rita Ramos", "rita@aurora.demo", "operador", "eq-norte", "ativo", 3, 41},
        {"usr-caio", "Caio Campos", "caio@aurora.demo", "operador", "eq-norte", "ativo", 26, 18},
        {"usr-nina", "Nina Nogueira", "nina@aurora.demo", "operador", "eq-sul", "ativo", 5, 27},
        {"usr-otto", "Otto Oliveira", "otto@aurora.demo", "operador", "eq-sul", "ativo", 24 * 45, 3},
        {"usr-paula", "Paula Prado", "paula@aurora.demo", "supervisor", "eq-sul", "ativo", 8, 0},
        {"usr-ivo", "Ivo Itapema", "ivo@aurora.demo", "operador", "eq-centro", "ativo", 30, 12},
        {"usr-jade", "Jade Jardim", "jade@aurora.demo", "supervisor", nullptr, "ativo", 24 * 40, 0},
        {"usr-leo", "Leo Lins", "leo@aurora.demo", "leitura", nullptr, "ativo", 2, 0},
        {"usr-mel", "Mel Moraes", "mel@aurora.demo", "operador", "eq-centro", "convidado", -1, 0},
        {"usr-tiago", "Tiago Teles", "tiago@aurora.demo", "admin", nullptr, "ativo", 1, 0},
        {"usr-ursula", "+55 11 90000-0021", "ursula@aurora.demo", "operador", "eq-norte", "convidado", -1, 0},
    };
    for (const auto& l : linhas) {
        // The null test has to come first, since building a std::string from a null pointer is
        // undefined.
        auto u = pessoa(l.id, l.nome, l.email, l.papel, l.equipe ? std::optional<std::string>(l.equipe) : std::nullopt);
        u.status = l.status;
        // Hours become seconds, so 3 is stored as 10800. A negative value leaves the field unset,
        // and ancorar_no_tempo then gives that person no last login.
        if (l.horas_desde_o_acesso >= 0) u.ultimo_login_ha = l.horas_desde_o_acesso * 3600;
        u.contatos_na_carteira = l.contatos;
        d.usuarios.push_back(std::move(u));
    }
}

// A long blacklist: most of it asked by people through WhatsApp, some typed, some imported.
void blacklist(Dados& d, const std::string& cliente, int quantas, std::uint32_t semente) {
    const char* motivos[] = {"palavra_chave", "manual", "importacao", "titular", "palavra_chave"};
    const char* palavras[] = {"SAIR", "PARAR", "não quero mais", "STOP"};
    // The entries depend on the seed and on the order of the draws below; adding, removing or
    // moving one draw changes the entries after it.
    Sorteio sorteio(semente);
    for (int i = 0; i < quantas; ++i) {
        EntradaOptout e;
        // Ids count from 1 within a company, so a second call for the same company would repeat
        // them.
        e.id = cliente + "-opt-" + std::to_string(i + 1);
        e.cliente_id = cliente;
        // Gives 11 to 99, so the area code has two digits. It is drawn even for the foreign
        // numbers, which don't use it.
        const int ddd = 11 + sorteio.entre(0, 88);
        // Positions 7, 32, 57 and so on get a number from another country: i = 7 gives
        // "+14155551007". Starting at 1000 keeps the last part at four digits for lists of this
        // size. The other numbers start their drawn part at 10000000, which keeps it at eight
        // digits.
        e.numero_e164 = i % 25 == 7 ? "+1415555" + std::to_string(1000 + i)
                                    : "+55" + std::to_string(ddd) + "9" + std::to_string(sorteio.entre(10000000, 99999999));
        // The reasons repeat every five entries, and "palavra_chave" is listed twice, so a list of
        // 240 holds 96 of them.
        e.motivo = motivos[i % 5];
        if (e.motivo == "palavra_chave") e.detalhe = palavras[sorteio.entre(0, 3)];
        if (e.motivo == "titular") e.detalhe = "pedido por e-mail";
        // The first entry is half an hour old and each later one is 90 minutes older, so the list
        // runs from newest to oldest. With 240 entries the last is 1292400 seconds old, almost
        // fifteen days.
        e.segundos_atras = 1800LL + i * 5400LL;
        d.optout.push_back(std::move(e));
    }
}

// `dias` closed days of one number, growing slowly towards today.
void metricas(Dados& d, const std::string& conta, int dias, int base, std::uint32_t semente) {
    Sorteio sorteio(semente);
    // Goes from the oldest day to yesterday; today is left out because it has not closed yet.
    for (int atras = dias; atras >= 1; --atras) {
        DiaDeMetricas dia;
        dia.conta_id = conta;
        dia.dias_atras = atras;
        // The last term is the growth, in whole numbers. With base 41 over 30 days it goes from 0
        // on the oldest day to 29 * 41 / 40 = 29 yesterday, so the range moves from 41-82 to
        // 70-111. With base 2 over three days it stays at zero.
        dia.enviadas = base + sorteio.entre(0, base) + (dias - atras) * base / 40;
        // A share of 18 to 38 percent, rounded down, so replies never exceed what was sent: 70
        // sent at 25 percent gives 17.
        dia.respostas = dia.enviadas * sorteio.entre(18, 38) / 100;
        // Built on top of the replies, so the received total is never smaller than them. The extra
        // 1 leaves some variation even when base / 5 is zero.
        dia.recebidas = dia.respostas + sorteio.entre(0, base / 5 + 1);
        dia.contatos_novos = dia.enviadas * sorteio.entre(5, 30) / 100;
        // About three days in ten have failures, one to four of them. The second draw happens only
        // on those days, so this line uses one or two numbers of the sequence.
        dia.falhas = sorteio.entre(0, 9) < 3 ? sorteio.entre(1, 4) : 0;
        dia.optouts = sorteio.entre(0, 9) < 2 ? 1 : 0;
        d.metricas.push_back(dia);
    }
}

// Customers waiting for the seller Vera, from a minute and a half to more than a day.
void esperas(Dados& d) {
    struct Linha {
        const char* conta;
        const char* conversa;
        const char* nome;
        const char* numero;
        bool foto;
        long long segundos;
    };
    const Linha linhas[] = {
        {"conta-norte-3", "5511988110001@c.us", "Bruna Lima", "+5511988110001", true, 90},
        {"conta-norte-3", "5511988110002@c.us", "Marcos Teixeira", "+5511988110002", false, 6 * 60},
        {"conta-norte-3", "5511988110003@c.us", nullptr, "+5511988110003", false, 14 * 60},
        {"conta-norte-1", "5511988110004@c.us", "Patrícia Gomes", "+5511988110004", true, 27 * 60},
        {"conta-norte-3", "5511988110005@c.us", "Rafael Souza", "+5511988110005", false, 45 * 60},
        {"conta-norte-1", "5511988110006@c.us", "Luana Ribeiro", "+5511988110006", true, 75 * 60},
        {"conta-norte-3", "5511988110007@c.us", nullptr, nullptr, false, 95 * 60},
        {"conta-norte-3", "5511988110008@c.us", "Vera Lúcia", "+5511988110008", true, 2 * 3600 + 720},
        {"conta-norte-1", "5511988110009@c.us", "Otávio Reis", "+5511988110009", false, 3 * 3600},
        {"conta-norte-3", "5511988110010@c.us", "Sônia Martins", "+5511988110010", true, 26 * 3600},
    };
    for (const auto& l : linhas) {
        EsperaDeResposta e;
        e.conta_id = l.conta;
        e.conversa_id = l.conversa;
        // Rows without a name or a number leave those fields as they were built. The third row
        // lacks only the name and the seventh lacks both, which gives the screen the incomplete
        // cases too.
        if (l.nome) e.nome = l.nome;
        if (l.numero) e.numero_e164 = l.numero;
        e.com_foto = l.foto;
        // Kept as an age; ancorar_no_tempo turns it into the instant the wait began.
        e.segundos_atras = l.segundos;
        d.esperando.push_back(std::move(e));
    }
}

nlohmann::json nota_da_vera() {
    using json = nlohmann::json;
    // The figures have to agree with one another when edited: there are nine "bolinhas" for nine
    // "conversas", they add up to 66.6, and 66.6 / 9 is the "media" of 7.4. "melhorar" repeats the
    // criterion with the lowest average, "objecoes" at 5.6. The null average six days ago stands
    // for a day with no grade.
    return json{{"diasAtras", 1},
                {"media", 7.4},
                {"conversas", 9},
                {"variacao", 0.6},
                {"faltasConfirmadas", 0},
                {"bolinhas", {8.5, 9.1, 6.2, 7.8, 4.1, 8.8, 7.2, 6.9, 8.0}},
                {"porCriterio",
                 json::array({{{"criterio", "abordagem"}, {"media", 8.2}, {"variacao", 0.4}},
                              {{"criterio", "escuta"}, {"media", 7.9}, {"variacao", 0.0}},
                              {{"criterio", "clareza"}, {"media", 7.5}, {"variacao", 0.8}},
                              {{"criterio", "objecoes"}, {"media", 5.6}, {"variacao", -0.5}},
                              {{"criterio", "conducao"}, {"media", 7.1}, {"variacao", 0.2}},
                              {{"criterio", "respeito"}, {"media", 9.3}, {"variacao", 0.1}}})},
                {"melhorar",
                 {{"criterio", "objecoes"},
                  {"media", 5.6},
                  {"justificativa", "“Achei caro.” — “Entendo. Posso ver um parcelamento que caiba melhor para você?”"}}},
                {"ultimosDias", json::array({{{"diasAtras", 2}, {"media", 7.0}},
                                             {{"diasAtras", 3}, {"media", 6.4}},
                                             {{"diasAtras", 4}, {"media", 8.1}},
                                             {{"diasAtras", 5}, {"media", 7.7}},
                                             {{"diasAtras", 6}, {"media", nullptr}}})}};
}

}  // namespace

// Turns the ages in the seed into instants counted back from `partida`. Only empty fields are
// filled, so instants already present are kept and a second call changes nothing. The daily
// metrics are not touched: they stay as a number of days back.
void ancorar_no_tempo(Dados& dados, std::chrono::system_clock::time_point partida) {
    const auto antes = [&](long long segundos) {
        // Floors to whole seconds before formatting: 90 seconds before 12:00:00.7 becomes
        // 11:58:30.
        return canal::formatar_instante(std::chrono::floor<std::chrono::seconds>(partida - std::chrono::seconds(segundos)));
    };
    for (auto& u : dados.usuarios)
        if (u.ultimo_login_ha && !u.ultimo_login_em) u.ultimo_login_em = antes(*u.ultimo_login_ha);
    for (auto& e : dados.optout)
        if (e.registrado_em.empty()) e.registrado_em = antes(e.segundos_atras);
    for (auto& e : dados.esperando)
        if (e.desde.empty()) e.desde = antes(e.segundos_atras);
}

// Builds the whole data set in memory with relative ages; ancorar_no_tempo has to run on the
// result before the instants derived from them exist. The records refer to each other by plain
// text ids that nothing here checks, so renaming an id means changing it everywhere it appears.
Dados semente_de_demonstracao() {
    Dados d;
    d.empresas = {
        {"cli-aurora", "Loja Aurora", std::nullopt},
        {"cli-boreal", "Casa Boreal", std::vector<std::string>{"inicio", "blacklist"}},
        // A company that has only just signed up: no number, nothing sent (the first steps).
        {"cli-vila", "Doces da Vila", std::nullopt},
    };
    d.equipes = {
        {"eq-norte", "cli-aurora", "Norte", std::nullopt},
        {"eq-sul", "cli-aurora", "Sul", std::nullopt},
        {"eq-centro", "cli-aurora", "Centro", std::nullopt},
        {"eq-varejo", "cli-aurora", "Varejo antigo", "2025-01-15T12:00:00Z"},
    };

    // The seller of the demo: e-mail and password, straight in.
    d.usuarios.push_back(pessoa("usr-vera", "Vera Vendedora", "vera@aurora.demo", "operador", "eq-norte"));
    d.usuarios.push_back(pessoa("usr-sofia", "Sofia Supervisora", "sofia@aurora.demo", "supervisor", "eq-norte"));
    d.usuarios.push_back(pessoa("usr-lia", "Lia Leitura", "lia@aurora.demo", "leitura", "eq-sul"));
    // The administrator has the second factor: the "totp" stage.
    auto ana = pessoa("usr-ana", "Ana Administradora", "ana@aurora.demo", "admin", std::nullopt);
    ana.segredo_totp = kSegredoTotpDemo;
    // Recovery codes are digested in the same way as passwords, each adding another Argon2id run
    // to the start.
    ana.codigos_de_recuperacao = {resumir_senha("ANA-RECUPERA-1"), resumir_senha("ANA-RECUPERA-2")};
    d.usuarios.push_back(std::move(ana));
    // The technician works for two companies and has the second factor: "empresa", then "totp".
    auto davi = pessoa("usr-davi", "Davi Dev", "davi@aurora.demo", "dev", std::nullopt,
                       {"cli-aurora", "cli-boreal"});
    davi.segredo_totp = kSegredoTotpDemo;
    davi.codigos_de_recuperacao = {resumir_senha("DAVI-RECUPERA-1")};
    d.usuarios.push_back(std::move(davi));
    // Blocked by an administrator: every login answers 423.
    auto bruno = pessoa("usr-bruno", "Bruno Bloqueado", "bruno@aurora.demo", "operador", "eq-sul");
    // Replaces the "ativo" that pessoa sets.
    bruno.status = "bloqueado";
    d.usuarios.push_back(std::move(bruno));

    // "usr-ivo" and "usr-nina" only join the users in mais_pessoas below, which is fine because
    // these are just ids. The list must be complete before the metrics loop, which walks it.
    d.numeros = {
        {"conta-norte-1", "cli-aurora", "Vendas Norte", "+5511987650001", "DESCONECTADA", "eq-norte", "usr-vera"},
        {"conta-norte-2", "cli-aurora", "Norte Atacado", "+5511987650002", "DESCONECTADA", "eq-norte", "usr-sofia"},
        {"conta-sul-1", "cli-aurora", "Vendas Sul", "+5521987650003", "DESCONECTADA", "eq-sul", std::nullopt},
        {"conta-boreal-1", "cli-boreal", "Boreal Loja", std::nullopt, "DESCONECTADA", std::nullopt, std::nullopt},
        {"conta-norte-3", "cli-aurora", "Norte Loja", "+5511987650004", "ATIVA", "eq-norte", "usr-vera"},
        {"conta-centro-1", "cli-aurora", "Centro Shopping", "+5511987650005", "ATIVA", "eq-centro", "usr-ivo"},
        {"conta-sul-2", "cli-aurora", "Sul Atacado", "+5521987650006", "ATIVA", "eq-sul", "usr-nina"},
    };

    mais_pessoas(d);
    d.usuarios.push_back(pessoa("usr-marta", "Marta Melo", "marta@vila.demo", "admin", std::nullopt, {"cli-vila"}));

    blacklist(d, "cli-aurora", 240, 17);
    blacklist(d, "cli-boreal", 3, 29);
    std::uint32_t semente = 101;
    // Each number of the company gets its own seed and base: the six of them use seeds 101 to 106
    // and bases 41 to 46. A skipped number uses up no seed, but reordering the list gives the
    // numbers different figures.
    for (const auto& numero : d.numeros) {
        if (numero.cliente_id != "cli-aurora") continue;
        metricas(d, numero.id, 30, 40 + static_cast<int>(semente % 50), semente);
        ++semente;
    }
    // Casa Boreal has just started: three closed days, too few to draw a line.
    metricas(d, "conta-boreal-1", 3, 2, 7);
    esperas(d);
    // Keyed by user id; Vera is the only person seeded with a grade.
    d.notas["usr-vera"] = nota_da_vera();
    d.sem_leitura = {"conta-norte-3"};
    d.avisos = {{"cli-aurora", "lentidao", "Envios mais lentos hoje.",
                 "O WhatsApp está pedindo calma; as mensagens saem, só que com intervalo maior.", "/contas", "Ver números"}};
    return d;
}

}  // namespace miru::simulador
