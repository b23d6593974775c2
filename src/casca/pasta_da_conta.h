#pragma once
// An account's browser profile folder: <data folder or temp>/sessoes/<name from the account id>.
#include <filesystem>
#include <optional>
#include <string>

namespace miru::casca {

// ASCII letters, digits and "-" stay; every other character (each UTF-8 byte sequence of a
// non-ASCII character counts once) becomes "_"; an empty id gives "sem-id".
std::string nome_da_pasta(const std::string& conta_id);

std::filesystem::path pasta_da_conta(const std::optional<std::filesystem::path>& pasta_de_dados,
                                     const std::filesystem::path& pasta_temporaria,
                                     const std::string& conta_id);

}  // namespace miru::casca
