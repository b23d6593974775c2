#pragma once
// The client's embedded database: one SQLite file in the data folder that several modules share,
// each through its own connection and owning its own tables. Statements take their input only as
// bound parameters; no SQL is ever built from a value.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "comum/resultado.h"

struct sqlite3;
struct sqlite3_stmt;

namespace miru::armazem {

// The file every module opens, in the app data folder.
inline constexpr const char* kArquivoDoArmazem = "armazem.sqlite";

// A parameter bound to a statement, or a column read back. Texts are bytes: nothing is checked
// or changed on the way in or out.
using Valor = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using Linha = std::vector<Valor>;

class Banco {
public:
    // Opens `arquivo`, creating it owner-only (0600; an existing one open to others is closed)
    // in its folder (made 0700 when missing), in WAL mode. A file SQLite cannot read as a sound
    // database (garbage, a torn copy) is moved aside as "<nome>.ilegivel-<UTC time>", with one log
    // line, and a new one is started: a bad store never stops the client.
    static Resultado<std::unique_ptr<Banco>> abrir(const std::filesystem::path& arquivo);
    // The shared file in the app data folder.
    static Resultado<std::unique_ptr<Banco>> abrir_na_pasta(const std::filesystem::path& pasta_de_dados);

    Banco(const Banco&) = delete;
    Banco& operator=(const Banco&) = delete;
    ~Banco();

    // One statement, its `?` parameters bound in order. Prepared once per SQL text and kept.
    Resultado<void> executar(std::string_view sql, const std::vector<Valor>& parametros = {});
    // The rows a statement yields.
    Resultado<std::vector<Linha>> consultar(std::string_view sql, const std::vector<Valor>& parametros = {});
    // Runs `passos` inside one write transaction: committed when they succeed, rolled back when
    // they fail (their error is returned). Not nested.
    Resultado<void> em_transacao(const std::function<Resultado<void>()>& passos);
    // Rows changed by the last statement of this connection.
    std::int64_t alteradas();

    const std::filesystem::path& arquivo() const { return arquivo_; }

private:
    Banco(sqlite3* conexao, std::filesystem::path arquivo);
    Resultado<sqlite3_stmt*> preparar(std::string_view sql, const std::vector<Valor>& parametros);
    Resultado<void> executar_travado(std::string_view sql, const std::vector<Valor>& parametros);

    // One connection may be used from any thread, one call at a time; the prepared statements
    // are this connection's.
    std::recursive_mutex trava_;
    sqlite3* conexao_;
    std::filesystem::path arquivo_;
    std::unordered_map<std::string, sqlite3_stmt*> preparados_;
};

// An INTEGER column as read back (0 when NULL or another type).
std::int64_t inteiro(const Valor& valor);
// A TEXT or BLOB column as read back ("" when NULL or another type).
std::string texto(const Valor& valor);

}  // namespace miru::armazem
