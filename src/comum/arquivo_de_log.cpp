/*
 * Appends lines to a log file of bounded size, opened at the first write and not before. escrever
 * drives the rest: abrir yields the descriptor and the size already on disk, and when the next
 * line would not fit, girar closes and renames the file so that abrir starts a new one. A
 * descriptor of -1 means closed, and the size counts only while the file is open. No lock is taken
 * here, so calls must not overlap.
 */
#include "comum/arquivo_de_log.h"

#include <cstdio>

#include "plataforma/arquivo_anexavel.h"

namespace miru {

std::filesystem::path pasta_de_registros(const std::optional<std::filesystem::path>& pasta_de_dados,
                                         const std::filesystem::path& pasta_temporaria) {
    return pasta_de_dados.value_or(pasta_temporaria) / "registros";
}

std::string instante_do_registro(std::chrono::system_clock::time_point instante) {
    using namespace std::chrono;
    const auto ms = floor<milliseconds>(instante);
    // floor rounds down even before 1970, so the time of day stays positive: -1 ms is 23:59:59.999
    // of the day before.
    const auto dia = floor<days>(ms);
    const year_month_day data{dia};
    const hh_mm_ss hora{ms - dia};
    char texto[32];
    std::snprintf(texto, sizeof texto, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(data.year()),
                  static_cast<unsigned>(data.month()), static_cast<unsigned>(data.day()),
                  static_cast<int>(hora.hours().count()), static_cast<int>(hora.minutes().count()),
                  static_cast<int>(hora.seconds().count()), static_cast<int>(hora.subseconds().count()));
    return texto;
}

ArquivoDeLog::ArquivoDeLog(std::filesystem::path pasta, std::uintmax_t limite)
    : pasta_(std::move(pasta)), arquivo_(pasta_ / kNomeDoArquivoDeLog), limite_(limite) {}

ArquivoDeLog::~ArquivoDeLog() { plataforma::fechar_arquivo(descritor_); }

Resultado<void> ArquivoDeLog::abrir() {
    if (descritor_ >= 0) return sucesso();
    if (auto pasta = plataforma::criar_pasta_privada(pasta_); !pasta) return pasta;
    auto aberto = plataforma::abrir_para_anexar(arquivo_);
    if (!aberto) return erro(aberto.erro());
    auto tamanho = plataforma::tamanho_do_arquivo(*aberto);
    if (!tamanho) {
        // The descriptor is not yet a member, so nothing else would close it.
        plataforma::fechar_arquivo(*aberto);
        return erro(tamanho.erro());
    }
    descritor_ = *aberto;
    tamanho_ = *tamanho;
    return sucesso();
}

void ArquivoDeLog::girar() {
    plataforma::fechar_arquivo(descritor_);
    descritor_ = -1;
    const auto antigo = [this](int n) {
        auto nome = arquivo_;
        nome += "." + std::to_string(n);
        return nome;
    };
    std::error_code ignorado;
    std::filesystem::remove(antigo(kAntigos), ignorado);
    // Runs from the oldest down, .2 to .3 and then .1 to .2, so no file lands on one still to be
    // moved. Missing files only set the ignored error.
    for (int n = kAntigos - 1; n >= 1; --n) std::filesystem::rename(antigo(n), antigo(n + 1), ignorado);
    std::filesystem::rename(arquivo_, antigo(1), ignorado);
}

Resultado<void> ArquivoDeLog::escrever(std::string_view linha) {
    if (auto aberto = abrir(); !aberto) return aberto;
    // A line larger than the whole limit still goes into an empty file instead of rotating for
    // nothing. With a limit of 100 and 90 used, 10 bytes fit and 11 rotate.
    if (tamanho_ > 0 && tamanho_ + linha.size() > limite_) {
        girar();
        if (auto aberto = abrir(); !aberto) return aberto;
    }
    if (auto escrito = plataforma::anexar(descritor_, linha); !escrito) {
        // Closing makes the next call measure the file again, as a failed write may have left part
        // of the line.
        plataforma::fechar_arquivo(descritor_);
        descritor_ = -1;
        return escrito;
    }
    tamanho_ += linha.size();
    return sucesso();
}

}  // namespace miru
