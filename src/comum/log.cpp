#include "comum/log.h"

#include <cstdio>
#include <mutex>

namespace miru {

std::string escapar_linha(std::string_view linha) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string saida;
    saida.reserve(linha.size());
    for (std::size_t i = 0; i < linha.size(); ++i) {
        const auto c = static_cast<unsigned char>(linha[i]);
        if (c == '\n') saida += "\\n";
        else if (c == '\r') saida += "\\r";
        else if (c == '\t') saida += "\\t";
        else if (c < 0x20 || c == 0x7f) {
            saida += "\\x";
            saida += kHex[c >> 4];
            saida += kHex[c & 0xf];
        } else if (c == 0xc2 && i + 1 < linha.size() && static_cast<unsigned char>(linha[i + 1]) == 0x85) {
            saida += "\\u0085";  // NEL
            ++i;
        } else if (c == 0xe2 && i + 2 < linha.size() && static_cast<unsigned char>(linha[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(linha[i + 2]) == 0xa8 ||
                    static_cast<unsigned char>(linha[i + 2]) == 0xa9)) {
            saida += static_cast<unsigned char>(linha[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            saida.push_back(static_cast<char>(c));
        }
    }
    return saida;
}

std::string sem_credenciais(std::string_view texto) {
    std::string saida;
    saida.reserve(texto.size());
    std::size_t de = 0;
    for (;;) {
        const auto esquema = texto.find("://", de);
        if (esquema == std::string_view::npos) break;
        const std::size_t inicio = esquema + 3;
        // The authority ends where the path, query or fragment begins, or the address ends.
        std::size_t fim = inicio;
        while (fim < texto.size() && std::string_view("/?#\"'<> \t\r\n").find(texto[fim]) == std::string_view::npos)
            ++fim;
        const auto arroba = texto.substr(inicio, fim - inicio).rfind('@');
        saida.append(texto.substr(de, inicio - de));
        de = arroba == std::string_view::npos ? inicio : inicio + arroba + 1;
    }
    saida.append(texto.substr(de));
    return saida;
}

void registrar(std::string_view linha) {
    static std::mutex trava;
    std::string texto = escapar_linha(sem_credenciais(linha));
    texto.push_back('\n');
    std::lock_guard guarda(trava);
    std::fwrite(texto.data(), 1, texto.size(), stderr);
    std::fflush(stderr);
}

}  // namespace miru
