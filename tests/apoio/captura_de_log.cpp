#include "apoio/captura_de_log.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <unistd.h>

namespace miru::teste {

CapturaDeLog::CapturaDeLog() {
    std::fflush(stderr);
    char modelo[] = "/tmp/miru-log-XXXXXX";
    arquivo_ = mkstemp(modelo);
    if (arquivo_ < 0) throw std::runtime_error("captura de log: mkstemp");
    unlink(modelo);
    original_ = dup(2);
    dup2(arquivo_, 2);
}

CapturaDeLog::~CapturaDeLog() {
    std::fflush(stderr);
    dup2(original_, 2);
    close(original_);
    close(arquivo_);
}

std::vector<std::string> CapturaDeLog::linhas() const {
    std::string texto;
    char bloco[4096];
    off_t posicao = 0;
    for (;;) {
        ssize_t n = pread(arquivo_, bloco, sizeof bloco, posicao);
        if (n <= 0) break;
        texto.append(bloco, static_cast<std::size_t>(n));
        posicao += n;
    }
    std::vector<std::string> saida;
    std::size_t inicio = 0;
    for (std::size_t fim; (fim = texto.find('\n', inicio)) != std::string::npos; inicio = fim + 1)
        saida.push_back(texto.substr(inicio, fim - inicio));
    return saida;
}

bool CapturaDeLog::tem(std::string_view linha) const {
    for (const auto& l : linhas())
        if (l == linha) return true;
    return false;
}

std::vector<std::string> CapturaDeLog::comecando_com(std::string_view prefixo) const {
    std::vector<std::string> saida;
    for (auto& l : linhas())
        if (l.starts_with(prefixo)) saida.push_back(l);
    return saida;
}

bool CapturaDeLog::esperar(std::string_view linha) const {
    return ate_que([&] { return tem(linha); });
}

}  // namespace miru::teste
