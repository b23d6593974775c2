#pragma once
// Reading the backend's answer into a status code and a JSON body, with an HTTP parser: the body
// is framed as the server framed it (a length, chunks, or the close of the connection), and no
// answer may hold more than kTamanhoMaximoDaResposta.
#include <cstddef>
#include <cstdint>
#include <memory>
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

// A login's answer is a few hundred bytes; one that goes on is a fault or an attack, and the
// update manifest's cap is the same.
inline constexpr std::size_t kTamanhoMaximoDaResposta = 1024 * 1024;

// Fed as the bytes arrive: says when the answer is complete, so nothing waits for a close the
// server never sends, and refuses as soon as the answer outgrows the cap.
class LeitorDeResposta {
public:
    LeitorDeResposta();
    ~LeitorDeResposta();
    LeitorDeResposta(const LeitorDeResposta&) = delete;
    LeitorDeResposta& operator=(const LeitorDeResposta&) = delete;

    // True once the answer is complete (the rest of the connection is not read).
    Resultado<bool> receber(std::string_view bytes);
    // The peer closed: the answer as it stands (an answer framed by the close ends here).
    Resultado<RespostaBackend> terminar();

private:
    Resultado<RespostaBackend> resposta();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A whole answer at once, as if the peer closed after `bytes`.
Resultado<RespostaBackend> cortar_resposta(std::string_view bytes);

}  // namespace miru::auth
