#include "comum/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace miru {

void registrar(std::string_view linha) {
    static std::mutex trava;
    std::string texto(linha);
    texto.push_back('\n');
    std::lock_guard guarda(trava);
    std::fwrite(texto.data(), 1, texto.size(), stderr);
    std::fflush(stderr);
}

}  // namespace miru
