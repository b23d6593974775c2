/*
 * Points file descriptor 2 at a new temporary file, so output that bypasses the C++ streams is
 * captured too. The constructor saves the old descriptor and the destructor puts it back before
 * deleting the file. In between, the queries build on linhas, which reads the whole file again on
 * each call.
 */
#include "apoio/captura_de_log.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#ifndef O_BINARY
#define O_BINARY 0  // only some C runtimes translate line ends
#endif

namespace miru::teste {

// The capture file is read by name while fd 2 still writes to it (a positional read is not
// available everywhere).
CapturaDeLog::CapturaDeLog() {
    // Text still buffered belongs to the old destination and must leave before the switch.
    std::fflush(stderr);
    std::random_device aleatorio;
    caminho_ = std::filesystem::temp_directory_path() / ("miru-log-" + std::to_string(aleatorio()));
    arquivo_ = ::open(caminho_.string().c_str(), O_CREAT | O_EXCL | O_WRONLY | O_TRUNC | O_BINARY, 0600);
    if (arquivo_ < 0) throw std::runtime_error("captura de log: open");
    original_ = dup(2);
    dup2(arquivo_, 2);
}

CapturaDeLog::~CapturaDeLog() {
    std::fflush(stderr);
    dup2(original_, 2);
    close(original_);
    close(arquivo_);
    std::error_code ignorado;
    std::filesystem::remove(caminho_, ignorado);
}

std::vector<std::string> CapturaDeLog::linhas() const {
    std::fflush(stderr);
    std::ifstream entrada(caminho_, std::ios::binary);
    const std::string texto((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
    std::vector<std::string> saida;
    std::size_t inicio = 0;
    // A line counts once its newline is written: "a\nb" yields just "a", and the unfinished "b" is
    // left for a later call.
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
