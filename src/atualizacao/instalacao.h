#pragma once
// The package format on Linux and its install step: the package is the client's Debian package.
// A system package needs the administrator, so installing takes two steps: the verified package
// is kept, readable by the user only, in the data folder; then, when the seller asks for it from
// the notice, the system's own authorisation prompt (pkexec) runs apt-get install on that file.
// The running process keeps the program it was started from: the new version runs from the next
// start on.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "comum/resultado.h"
#include "plataforma/plataforma.h"

namespace miru::atualizacao {

// Where the package installs the client, and the package manager the prompt runs.
inline constexpr std::string_view kExecutavelDoPacote = "/usr/bin/miru-cliente";
inline constexpr std::string_view kAptGet = "/usr/bin/apt-get";

// Refuses a package that is not a Debian package (a signed file of another kind, e.g. a Windows
// installer published under the wrong target).
Resultado<void> conferir_formato_linux(std::string_view pacote);

// Whether this client can update itself: it is the installed package's program (`executavel`,
// this process's own file, is `do_pacote`; a build tree or a copied binary would install a package
// it does not run from), and the system has the prompt and the package manager. `caminho` is
// where pkexec is looked for (the PATH's form). The file this process runs may have been replaced
// by an update already (`/proc/self/exe` then ends in " (deleted)").
Resultado<void> pode_instalar_pacote(const std::filesystem::path& executavel, const std::filesystem::path& do_pacote,
                                     std::string_view caminho);

// Keeps the verified package as `pasta`/miru-cliente_<versao>.deb, the folder made if missing
// (0700), the file replaced whole (0600). Returns its path.
Resultado<std::filesystem::path> guardar_pacote(const std::filesystem::path& pasta, const std::string& versao,
                                                std::string_view pacote);

// The command of the seller's click: pkexec (found on PATH) on apt-get install of the kept file.
std::vector<std::string> comando_de_instalacao(const std::filesystem::path& pacote);

// Runs it and waits (the prompt waits for whoever types the password). On success the kept file
// is removed. The error is a sentence for the seller: why nothing was installed.
Resultado<void> instalar_com_autorizacao(const std::filesystem::path& pacote, const std::string& versao);

// The Linux backend's install step as a whole: the format checked, the package kept in `pasta`,
// and the seller's step (instalar_com_autorizacao on the kept file) given back.
Resultado<plataforma::PassoDaVendedora> preparar_instalacao(const std::filesystem::path& pasta,
                                                            const plataforma::PacoteDeAtualizacao& pacote);

}  // namespace miru::atualizacao
