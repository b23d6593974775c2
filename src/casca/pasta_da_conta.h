#pragma once
// An account's browser profile folder: <data folder or temp>/sessoes/<name from the account id>.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace miru::casca {

// One folder per id: lower-case ASCII letters, digits and "-" stay as they are (every id made by
// "+" is a UUID, so its folder keeps its old name); every other byte, an upper-case letter too,
// becomes "_" and two upper-case hex digits, and "_" itself is always escaped, so no two ids share
// a name, not even on a file system blind to letter case (Windows). An empty id gives "_".
std::string nome_da_pasta(const std::string& conta_id);

// The name the version before gave (upper-case letters kept: "Caixa" and "caixa" were one folder
// on Windows).
std::string nome_anterior_da_pasta(const std::string& conta_id);

// The name earlier versions gave: every other character became a bare "_", so "a.b", "a b" and
// "a_b" shared one folder (kept to find a seller's existing login).
std::string nome_antigo_da_pasta(const std::string& conta_id);

// The folder of an id: its own name; an existing folder under an earlier name (spelled exactly
// so, letter case included) is taken over while the own one does not exist yet and `em_uso` (a
// folder an open tab uses, or one whose deletion is owed) does not claim it: it is renamed to the
// own name, or used where it is when it cannot be.
std::filesystem::path pasta_da_conta(const std::optional<std::filesystem::path>& pasta_de_dados,
                                     const std::filesystem::path& pasta_temporaria,
                                     const std::string& conta_id,
                                     const std::function<bool(const std::filesystem::path&)>& em_uso = {});

// At start, before any tab: a folder named by an earlier version after an id with upper-case
// letters and nothing to escape ("Caixa") moves to that id's own name, so its lower-case twin
// can never open it. Folders `em_uso` claims stay.
void renomear_pastas_com_maiusculas(const std::filesystem::path& sessoes,
                                    const std::function<bool(const std::filesystem::path&)>& em_uso = {});

// Two folder names a case-insensitive file system (Windows) takes for the same folder.
bool mesma_pasta(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace miru::casca
