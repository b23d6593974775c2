#include "comum/log.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

#include "comum/arquivo_de_log.h"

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

namespace {

struct Destinos {
    std::mutex trava;
    std::unique_ptr<ArquivoDeLog> arquivo;
    bool falhou = false;  // the failure was said; said again only after a success
};

Destinos& destinos() {
    static Destinos d;
    return d;
}

// UTF-8 whatever the system's code page (path::string() may throw on Windows).
std::string caminho_em_utf8(const std::filesystem::path& p) {
    const auto u = p.u8string();
    return {u.begin(), u.end()};
}

void no_fluxo_de_erro(const std::string& texto) {
    std::fwrite(texto.data(), 1, texto.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

void registrar(std::string_view linha) {
    std::string texto = escapar_linha(sem_credenciais(linha));
    texto.push_back('\n');
    auto& d = destinos();
    std::lock_guard guarda(d.trava);
    no_fluxo_de_erro(texto);
    if (!d.arquivo) return;
    auto escrito = d.arquivo->escrever(instante_do_registro(std::chrono::system_clock::now()) + " " + texto);
    if (escrito) {
        d.falhou = false;
    } else if (!d.falhou) {
        d.falhou = true;
        no_fluxo_de_erro(escapar_linha("[miru] registro em arquivo falhou (" + caminho_em_utf8(d.arquivo->arquivo()) +
                                       "): " + escrito.erro()) +
                         "\n");
    }
}

void registrar_tambem_em_arquivo(const std::filesystem::path& pasta, std::uintmax_t limite) {
    auto arquivo = std::make_unique<ArquivoDeLog>(pasta, limite);
    auto& d = destinos();
    std::lock_guard guarda(d.trava);
    d.arquivo = std::move(arquivo);
    d.falhou = false;
}

void parar_de_registrar_em_arquivo() {
    auto& d = destinos();
    std::lock_guard guarda(d.trava);
    d.arquivo.reset();
    d.falhou = false;
}

}  // namespace miru
