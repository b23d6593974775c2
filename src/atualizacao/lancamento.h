#pragma once
// The update manifest (latest.json): the published version, and the package's address and
// signature for the running build's target.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "atualizacao/semver.h"
#include "comum/resultado.h"

namespace miru::atualizacao {

// The running build's target, the key of its entry in `platforms`.
#if defined(_WIN32)
inline constexpr std::string_view kSistema = "windows";
#else
inline constexpr std::string_view kSistema = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
inline constexpr std::string_view kArquitetura = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
inline constexpr std::string_view kArquitetura = "aarch64";
#else
inline constexpr std::string_view kArquitetura = "desconhecida";
#endif
std::string alvo_da_compilacao();  // e.g. "linux-x86_64"

struct Lancamento {
    std::string versao_publicada;  // as written in `version`
    Versao versao;
    std::optional<std::string> notas;  // `notes`: carried, not shown
    std::optional<std::string> data;   // `pub_date`: carried, not shown
    nlohmann::json documento;
};

struct Pacote {
    std::string url;
    std::string assinatura;  // Base64 of the minisign signature file
};

// Reads `version` (a semantic version) and the optional fields.
Resultado<Lancamento> ler_lancamento(std::string_view texto);

// The package for `alvo`: the `platforms` entry when `platforms` is there, else the top-level
// `url` and `signature`.
Resultado<Pacote> pacote_para(const Lancamento& lancamento, std::string_view alvo);

}  // namespace miru::atualizacao
