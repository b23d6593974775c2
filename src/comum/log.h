#pragma once
// Host log lines: one line each, to standard error, written whole so threads never interleave.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace miru {

// A line stays one line: control characters and the Unicode line separators inside it (an
// account id, a text chosen by the backend or a page) are written escaped ("\n", "\x1b",
// "\u2028"), so no part of a line can pass for a line of its own; addresses in it lose their user
// information (sem_credenciais), so a password in a configured address never reaches the log.
void registrar(std::string_view linha);

// From now on every line also goes to `pasta`/miru-cliente.log (ArquivoDeLog: owner-only,
// rotated at `limite`), prefixed there with the UTC time to the millisecond; the error stream
// keeps the lines as they were. A failed write never stops the client: it is said once on the
// error stream, and said again only after the file worked in between.
void registrar_tambem_em_arquivo(const std::filesystem::path& pasta, std::uintmax_t limite = std::uintmax_t{5} << 20);
// Back to the error stream alone (tests).
void parar_de_registrar_em_arquivo();

// The line as registrar() writes it, without the final line break.
std::string escapar_linha(std::string_view linha);

// `texto` with the user information (user name and password before "@") of every address in it
// removed: "https://ana:segredo@host/x" becomes "https://host/x".
std::string sem_credenciais(std::string_view texto);

}  // namespace miru
