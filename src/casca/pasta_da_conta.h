#pragma once
// An account's browser profile folder: <data folder or temp>/sessoes/<name from the account id>.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace miru::casca {

// One folder per id: ASCII letters, digits and "-" stay as they are (every id made by "+" is a
// UUID, so its folder keeps its old name); every other byte becomes "_" and two upper-case hex
// digits, and "_" itself is always escaped, so no two ids share a name. An empty id gives "_".
std::string nome_da_pasta(const std::string& conta_id);

// The name earlier versions gave: every other character became a bare "_", so "a.b", "a b" and
// "a_b" shared one folder (kept to find a seller's existing login).
std::string nome_antigo_da_pasta(const std::string& conta_id);

// The folder of an id: its own name; an existing folder under the old name is used while the
// own one does not exist yet and `em_uso` (a folder an open tab already uses) does not claim it.
std::filesystem::path pasta_da_conta(const std::optional<std::filesystem::path>& pasta_de_dados,
                                     const std::filesystem::path& pasta_temporaria,
                                     const std::string& conta_id,
                                     const std::function<bool(const std::filesystem::path&)>& em_uso = {});

// Two folder names a case-insensitive file system (Windows) takes for the same folder.
bool mesma_pasta(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace miru::casca
