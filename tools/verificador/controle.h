#pragma once
// The backend stand-in driven in process through its own control endpoint (/dev), as a person
// drives it with curl: commands to accounts, what the client sent, the open channels.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "backend-dev/backend.h"

namespace miru::verificador {

using json = nlohmann::json;

class Controle {
public:
    explicit Controle(simulador::Backend& backend) : backend_(backend) {}

    // `caminho` after /dev, with its query ("/mensagens?tipo=qr"); the body as JSON, or null
    // with the status when the answer has none.
    json pedir(const std::string& metodo, const std::string& caminho, const std::optional<json>& corpo = std::nullopt);

    std::string token_de_canal(const std::string& email);
    // The command's id.
    std::string comando(const std::string& conta, const std::string& metodo, const std::optional<json>& carga = std::nullopt);
    // Its reply's `resultado`, once it came within `segundos`.
    std::optional<json> resposta(const std::string& comando_id, int segundos);
    json mensagens(const std::string& consulta);
    std::size_t conexoes();

private:
    simulador::Backend& backend_;
};

}  // namespace miru::verificador
