/*
 * Keeps the verdict of a run: each item or note becomes one line that goes to the console at once
 * and stays in memory, while the counters raised along the way decide the closing lines that
 * gravar writes.
 */
#include "verificador/relatorio.h"

#include "verificador/texto.h"

#include <cstdio>
#include <fstream>

namespace miru::verificador {

void Relatorio::anotar(std::string linha) {
    std::fputs((linha + "\n").c_str(), stdout);
    std::fflush(stdout);
    linhas_.push_back(std::move(linha));
}

void Relatorio::ok(const std::string& item, const std::string& detalhe) {
    ++itens_;
    anotar("ok    " + item + (detalhe.empty() ? "" : " (" + detalhe + ")"));
}

void Relatorio::falha(const std::string& item, const std::string& motivo) {
    ++itens_;
    ++falhas_;
    anotar("FALHA " + item + ": " + motivo);
}

// Raises neither itens_ nor falhas_, so a run with nothing but unanswered items does not count as
// tudo_ok.
void Relatorio::sem_resposta(const std::string& item, const std::string& motivo) {
    ++sem_resposta_;
    anotar("----  " + item + ": " + motivo);
}

void Relatorio::nota(const std::string& texto) { anotar("      " + texto); }

Resultado<void> Relatorio::gravar(const std::filesystem::path& arquivo) const {
    std::error_code ignorado;
    if (arquivo.has_parent_path()) std::filesystem::create_directories(arquivo.parent_path(), ignorado);
    std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
    for (const auto& linha : linhas_) saida << linha << "\n";
    saida << (tudo_ok() ? "resultado: tudo ok\n" : "resultado: FALHA\n");
    if (sem_resposta_) saida << "itens sem resposta de uma pessoa: " << sem_resposta_ << "\n";
    // This one test also catches a folder or file that could not be created, since the stream then
    // stays failed.
    if (!saida.flush()) return erro("nao consegui gravar o relatorio em " + texto(arquivo));
    return sucesso();
}

}  // namespace miru::verificador
