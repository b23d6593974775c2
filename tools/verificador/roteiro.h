#pragma once
// The real-machine checklist walked from start to end: the backend stand-in in this process, the
// simulated WhatsApp page, a relay for the channel and a proxy with a password of its own, and
// the client started against them with a fresh data folder.
#include <filesystem>

namespace miru::verificador {

struct OpcoesDoRoteiro {
    std::filesystem::path cliente;
    std::filesystem::path relatorio;
    bool manter = false;  // keep the run's folder (logs, the client's data) even when all passed
};

// 0 only when every item passed.
int verificar(const OpcoesDoRoteiro& opcoes);

}  // namespace miru::verificador
