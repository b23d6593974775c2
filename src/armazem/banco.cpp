/*
 * Opens the SQLite store and runs statements on it. `abrir` prepares the file, then opens and
 * checks it; if SQLite finds it unreadable, the file is moved aside and a second, last attempt
 * starts from a new one. Afterwards `executar` and `consultar` both go through `preparar`, which
 * caches one statement per SQL text and binds the parameters. `trava_` covers the connection and
 * that cache, and `em_transacao` holds it from BEGIN to the end, so other threads using the same
 * object wait for the whole transaction.
 */
#include "armazem/banco.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include <sqlite3.h>

#include "comum/log.h"
#include "plataforma/arquivo_anexavel.h"
#include "plataforma/arquivo_atomico.h"

namespace miru::armazem {

namespace {

namespace fs = std::filesystem;

// How long a statement waits for another connection's write to end before it fails.
constexpr int kEsperaPorOutraConexaoMs = 5000;

// Without a connection there is no message to ask for, so the text comes from the code alone. With
// one, this has to run before the connection is closed.
std::string texto_do_erro(sqlite3* conexao, int codigo) {
    std::string texto = conexao ? sqlite3_errmsg(conexao) : sqlite3_errstr(codigo);
    return texto + " (codigo " + std::to_string(codigo) + ")";
}

// The codes that mean the file is not a database SQLite can trust, as opposed to a disk or
// permission failure that moving the file aside would not mend.
bool ilegivel(int codigo) {
    // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_INDEX is 779, and 779 &
    // 0xff is 11, SQLITE_CORRUPT.
    const int primario = codigo & 0xff;
    return primario == SQLITE_NOTADB || primario == SQLITE_CORRUPT;
}

// "20270103T094500Z": the moment a bad store was set aside, in its new name.
std::string instante_para_nome() {
    const auto agora = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto dia = std::chrono::floor<std::chrono::days>(agora);
    const std::chrono::year_month_day data{dia};
    // Subtracting midnight of the same UTC day leaves the time of day, which `hh_mm_ss` splits
    // into fields.
    const std::chrono::hh_mm_ss hora{agora - dia};
    char nome[32];
    std::snprintf(nome, sizeof nome, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(data.year()),
                  static_cast<unsigned>(data.month()), static_cast<unsigned>(data.day()),
                  static_cast<int>(hora.hours().count()), static_cast<int>(hora.minutes().count()),
                  static_cast<int>(hora.seconds().count()));
    return nome;
}

fs::path com_sufixo(const fs::path& arquivo, const std::string& sufixo) {
    fs::path outro = arquivo;
    // `+=` appends to the file name itself, where `/` would make a child path; SQLite names its
    // side files this way, as "armazem.sqlite-wal".
    outro += sufixo;
    return outro;
}

// The file exists and only its owner may read it before SQLite writes a byte; SQLite gives its
// -wal and -shm files the database file's permissions.
Resultado<void> preparar_arquivo(const fs::path& arquivo) {
    TENTAR(plataforma::criar_pasta_privada(arquivo.parent_path()));
    TENTAR(plataforma::criar_arquivo_novo(arquivo));
    std::error_code ec;
    // `replace` sets exactly these bits, so an existing file loses wider ones. `nofollow` keeps
    // the change off the target of a symbolic link.
    fs::permissions(arquivo, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace | fs::perm_options::nofollow, ec);
    if (ec) return erro("permissoes: " + ec.message());
    return sucesso();
}

// Result of one attempt: a null `conexao` means it failed, and `codigo` and `erro` then say why.
// Otherwise the caller owns the connection.
struct Abertura {
    sqlite3* conexao = nullptr;
    int codigo = SQLITE_OK;
    std::string erro;
};

int executar_simples(sqlite3* conexao, const char* sql) {
    return sqlite3_exec(conexao, sql, nullptr, nullptr, nullptr);
}

// Opens and proves the file: WAL, and a quick check of every page (the store is small: its
// rows go once the backend confirmed them).
Abertura tentar_abrir(const fs::path& arquivo) {
    Abertura a;
    // NOMUTEX turns off SQLite's own lock on the connection, so calls from several threads rely on
    // `trava_`.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    a.codigo = sqlite3_open_v2(reinterpret_cast<const char*>(arquivo.u8string().c_str()), &a.conexao, flags, nullptr);
    // SQLite usually hands back a connection even when opening fails, so it is closed here too,
    // after its message has been copied.
    const auto falhar = [&a](int codigo) {
        a.codigo = codigo;
        a.erro = texto_do_erro(a.conexao, codigo);
        sqlite3_close_v2(a.conexao);
        a.conexao = nullptr;
        return a;
    };
    if (a.codigo != SQLITE_OK) return falhar(a.codigo);
    sqlite3_extended_result_codes(a.conexao, 1);
    sqlite3_busy_timeout(a.conexao, kEsperaPorOutraConexaoMs);
    // Opening does not yet read the file's contents; a file of garbage first shows up here, as
    // SQLITE_NOTADB.
    if (int c = executar_simples(a.conexao, "PRAGMA journal_mode=WAL"); c != SQLITE_OK) return falhar(c);
    // In WAL mode NORMAL never corrupts the file; a power cut loses at most the last commits.
    if (int c = executar_simples(a.conexao, "PRAGMA synchronous=NORMAL"); c != SQLITE_OK) return falhar(c);
    std::string veredito;
    // The check reports damage as a row of text while the call itself succeeds, so both the code
    // and the text are tested. The argument 1 stops it at the first problem.
    int c = sqlite3_exec(
        a.conexao, "PRAGMA quick_check(1)",
        [](void* destino, int colunas, char** valores, char**) {
            if (colunas > 0 && valores[0]) *static_cast<std::string*>(destino) = valores[0];
            return 0;
        },
        &veredito, nullptr);
    if (c != SQLITE_OK) return falhar(c);
    if (veredito != "ok") {
        sqlite3_close_v2(a.conexao);
        a.conexao = nullptr;
        // Set by hand, since `c` is SQLITE_OK here; this code is what makes `abrir` move the file
        // aside.
        a.codigo = SQLITE_CORRUPT;
        a.erro = veredito;
    }
    return a;
}

// Moves the database and its journal aside (a stale -wal beside a new file would be replayed
// into it); the -shm is rebuilt by SQLite.
Resultado<fs::path> mover_de_lado(const fs::path& arquivo) {
    const fs::path destino = com_sufixo(arquivo, ".ilegivel-" + instante_para_nome());
    std::error_code ec;
    fs::rename(arquivo, destino, ec);
    // A failed rename is accepted when the file is no longer there, since the path is then free
    // for a new one.
    if (ec && fs::exists(arquivo)) return erro("mover " + arquivo.string() + ": " + ec.message());
    // The journal takes the matching new name, so the set-aside database still finds its last
    // commits. A missing -wal or -shm is normal, and `ec` is not looked at again.
    fs::rename(com_sufixo(arquivo, "-wal"), com_sufixo(destino, "-wal"), ec);
    fs::remove(com_sufixo(arquivo, "-shm"), ec);
    return destino;
}

}  // namespace

Banco::Banco(sqlite3* conexao, std::filesystem::path arquivo) : conexao_(conexao), arquivo_(std::move(arquivo)) {}

Banco::~Banco() {
    // Statements go before the connection: `sqlite3_close_v2` keeps a connection alive while any
    // of its statements is not finalized.
    for (auto& [sql, preparado] : preparados_) sqlite3_finalize(preparado);
    sqlite3_close_v2(conexao_);
}

Resultado<std::unique_ptr<Banco>> Banco::abrir(const std::filesystem::path& arquivo) {
    if (auto preparado = preparar_arquivo(arquivo); !preparado)
        return erro("armazem " + arquivo.string() + ": " + preparado.erro());
    Abertura a = tentar_abrir(arquivo);
    // Other failures, such as a lock or a permission, leave the file where it is and end in the
    // error below.
    if (!a.conexao && ilegivel(a.codigo)) {
        auto destino = mover_de_lado(arquivo);
        if (!destino) return erro("armazem ilegivel: " + destino.erro());
        registrar("[miru][armazem] armazem ilegivel (" + a.erro + ") movido para " + destino->filename().string() +
                  "; comecando um novo");
        if (auto preparado = preparar_arquivo(arquivo); !preparado)
            return erro("armazem " + arquivo.string() + ": " + preparado.erro());
        a = tentar_abrir(arquivo);
    }
    if (!a.conexao) return erro("armazem " + arquivo.string() + ": " + a.erro);
    // The constructor is private, which `std::make_unique` could not reach.
    return std::unique_ptr<Banco>(new Banco(a.conexao, arquivo));
}

Resultado<std::unique_ptr<Banco>> Banco::abrir_na_pasta(const std::filesystem::path& pasta_de_dados) {
    return abrir(pasta_de_dados / kArquivoDoArmazem);
}

Resultado<sqlite3_stmt*> Banco::preparar(std::string_view sql, const std::vector<Valor>& parametros) {
    // The key is the exact SQL text, so values belong in parameters: text that varies would add a
    // kept statement each time.
    auto [it, novo] = preparados_.try_emplace(std::string(sql), nullptr);
    if (novo) {
        const int c = sqlite3_prepare_v3(conexao_, sql.data(), static_cast<int>(sql.size()),
                                         SQLITE_PREPARE_PERSISTENT, &it->second, nullptr);
        if (c != SQLITE_OK) {
            // Drops the null entry; otherwise the next call with this text would take it for a
            // prepared statement.
            preparados_.erase(it);
            return erro(texto_do_erro(conexao_, c));
        }
    }
    sqlite3_stmt* comando = it->second;
    // A statement that has been stepped refuses new bindings until it is reset.
    sqlite3_reset(comando);
    sqlite3_clear_bindings(comando);
    if (static_cast<int>(parametros.size()) != sqlite3_bind_parameter_count(comando))
        return erro("numero de parametros errado para: " + std::string(sql));
    for (int i = 0; i < static_cast<int>(parametros.size()); ++i) {
        const Valor& v = parametros[static_cast<std::size_t>(i)];
        int c = SQLITE_OK;
        if (std::holds_alternative<std::nullptr_t>(v)) c = sqlite3_bind_null(comando, i + 1);
        else if (auto* n = std::get_if<std::int64_t>(&v)) c = sqlite3_bind_int64(comando, i + 1, *n);
        else if (auto* d = std::get_if<double>(&v)) c = sqlite3_bind_double(comando, i + 1, *d);
        else {
            const std::string& t = std::get<std::string>(v);
            // SQLITE_STATIC makes no copy, so `parametros` must outlive the stepping; both callers
            // step and reset before they return. Indexes start at 1, hence `i + 1`.
            c = sqlite3_bind_text64(comando, i + 1, t.data(), t.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        if (c != SQLITE_OK) return erro(texto_do_erro(conexao_, c));
    }
    return comando;
}

Resultado<void> Banco::executar_travado(std::string_view sql, const std::vector<Valor>& parametros) {
    sqlite3_stmt* comando = TENTAR(preparar(sql, parametros));
    int c;
    // Rows are thrown away, but stepping goes on to the end so the statement finishes its work.
    while ((c = sqlite3_step(comando)) == SQLITE_ROW) {
    }
    // Resetting at once, on failure too, keeps the cached statement from holding a read open on
    // the database.
    sqlite3_reset(comando);
    if (c != SQLITE_DONE) return erro(texto_do_erro(conexao_, c));
    return sucesso();
}

Resultado<void> Banco::executar(std::string_view sql, const std::vector<Valor>& parametros) {
    std::lock_guard guarda(trava_);
    return executar_travado(sql, parametros);
}

Resultado<std::vector<Linha>> Banco::consultar(std::string_view sql, const std::vector<Valor>& parametros) {
    std::lock_guard guarda(trava_);
    sqlite3_stmt* comando = TENTAR(preparar(sql, parametros));
    std::vector<Linha> linhas;
    int c;
    while ((c = sqlite3_step(comando)) == SQLITE_ROW) {
        Linha linha;
        const int colunas = sqlite3_column_count(comando);
        for (int i = 0; i < colunas; ++i) {
            switch (sqlite3_column_type(comando, i)) {
                case SQLITE_INTEGER: linha.emplace_back(std::int64_t{sqlite3_column_int64(comando, i)}); break;
                case SQLITE_FLOAT: linha.emplace_back(sqlite3_column_double(comando, i)); break;
                case SQLITE_NULL: linha.emplace_back(nullptr); break;
                default: {
                    // Fetch the bytes first, then their length. The pointer is null for an empty
                    // BLOB, and the explicit length keeps zero bytes inside a value.
                    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(comando, i));
                    const int tamanho = sqlite3_column_bytes(comando, i);
                    linha.emplace_back(std::string(bytes ? bytes : "", static_cast<std::size_t>(tamanho)));
                }
            }
        }
        linhas.push_back(std::move(linha));
    }
    sqlite3_reset(comando);
    if (c != SQLITE_DONE) return erro(texto_do_erro(conexao_, c));
    return linhas;
}

Resultado<void> Banco::em_transacao(const std::function<Resultado<void>()>& passos) {
    // The mutex is recursive because `passos` may call `executar` or `consultar` on this same
    // object and thread.
    std::lock_guard guarda(trava_);
    // IMMEDIATE takes the write lock up front: two connections never deadlock upgrading a read.
    if (auto r = executar_travado("BEGIN IMMEDIATE", {}); !r) return r;
    Resultado<void> feito = passos();
    if (feito) feito = executar_travado("COMMIT", {});
    // Also runs when COMMIT fails, which can leave the transaction open. Its own result is dropped
    // so the caller gets the first error.
    if (!feito) (void)executar_travado("ROLLBACK", {});
    return feito;
}

std::int64_t Banco::alteradas() {
    std::lock_guard guarda(trava_);
    // Another thread's statement can come between a change and this call; inside `em_transacao`
    // the lock is held, so the count is the caller's own.
    return sqlite3_changes64(conexao_);
}

std::int64_t inteiro(const Valor& valor) {
    // No conversion takes place: a REAL 2.0 or a TEXT "2" also gives 0.
    if (auto* n = std::get_if<std::int64_t>(&valor)) return *n;
    return 0;
}

std::string texto(const Valor& valor) {
    if (auto* t = std::get_if<std::string>(&valor)) return *t;
    return {};
}

}  // namespace miru::armazem
