#pragma once
// Cutting the backend's answer into a status code and a JSON body. Response headers are not
// interpreted: the body is every byte after the blank line, up to the close of the connection.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "comum/resultado.h"

namespace miru::auth {

struct RespostaBackend {
    std::uint16_t codigoHttp = 0;
    nlohmann::json corpo;  // null when the body is not valid JSON
};

// UTF-8 with U+FFFD in place of each invalid sequence (each maximal invalid subpart).
std::string decodificar_utf8_com_substituicao(std::string_view bytes);

Resultado<RespostaBackend> cortar_resposta(std::string_view bytes);

}  // namespace miru::auth
