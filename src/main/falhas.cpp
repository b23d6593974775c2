#include "main/falhas.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <system_error>

#include "atualizacao/lancamento.h"
#include "comum/arquivo_de_log.h"
#include "comum/log.h"
#include "main/diagnostico.h"
#include "plataforma/falhas.h"
#include "servicos/manifesto.h"

namespace miru::diagnostico {

namespace {

constexpr std::string_view kPrefixo = "falha-";
constexpr std::string_view kNovo = ".txt";
constexpr std::string_view kVisto = ".vista.txt";
constexpr std::string_view kMinidump = ".dmp";

bool termina_com(std::string_view texto, std::string_view fim) {
    return texto.size() >= fim.size() && texto.substr(texto.size() - fim.size()) == fim;
}

// The run a file of the folder belongs to ("2026-12-15T10-11-12.345Z"), empty when it is no report.
std::string_view execucao_de(std::string_view nome) {
    if (!nome.starts_with(kPrefixo)) return {};
    for (auto fim : {kVisto, kNovo, kMinidump})
        if (termina_com(nome, fim) && nome.size() > kPrefixo.size() + fim.size())
            return nome.substr(kPrefixo.size(), nome.size() - kPrefixo.size() - fim.size());
    return {};
}

}  // namespace

std::filesystem::path relatorio_de_falha(const std::filesystem::path& pasta,
                                         std::chrono::system_clock::time_point inicio) {
    std::string instante = instante_do_registro(inicio);
    std::replace(instante.begin(), instante.end(), ':', '-');
    return pasta / (std::string(kPrefixo) + instante + std::string(kNovo));
}

std::vector<std::filesystem::path> recolher_falhas_novas(const std::filesystem::path& pasta) {
    // Each run's files, in the order of the runs (the names sort by time).
    std::map<std::string, std::vector<std::filesystem::path>, std::less<>> execucoes;
    std::error_code falha;
    for (std::filesystem::directory_iterator it(pasta, falha), fim; !falha && it != fim; it.increment(falha)) {
        const std::string nome = it->path().filename().string();
        if (const auto execucao = execucao_de(nome); !execucao.empty() && it->is_regular_file(falha))
            execucoes[std::string(execucao)].push_back(it->path());
    }

    std::vector<std::filesystem::path> novas;
    for (auto& [execucao, arquivos] : execucoes) {
        for (auto& arquivo : arquivos) {
            const std::string nome = arquivo.filename().string();
            if (!termina_com(nome, kNovo) || termina_com(nome, kVisto)) continue;
            auto vista = pasta / (std::string(kPrefixo) + execucao + std::string(kVisto));
            std::error_code ao_renomear;
            std::filesystem::rename(arquivo, vista, ao_renomear);
            if (ao_renomear) {
                registrar("[miru] relatorio de falha nao marcado como visto: " + arquivo.string() + ": " +
                          ao_renomear.message());
                vista = arquivo;
            }
            novas.push_back(vista);
            arquivo = vista;
        }
    }

    std::size_t guardar = kRelatoriosGuardados;
    for (auto it = execucoes.rbegin(); it != execucoes.rend(); ++it) {
        if (guardar > 0) {
            --guardar;
            continue;
        }
        for (const auto& arquivo : it->second) {
            std::error_code ao_apagar;
            std::filesystem::remove(arquivo, ao_apagar);
        }
    }
    return novas;
}

void instalar_relatorio(plataforma::Plataforma& p) {
    const auto inicio = std::chrono::system_clock::now();
    const std::string cabecalho = std::string(manifesto::kNomeDoProduto) + " " + std::string(manifesto::versao()) +
                                  " em " + atualizacao::alvo_da_compilacao() + ", iniciado em " +
                                  instante_do_registro(inicio) + "\n";
    const auto relatorio = relatorio_de_falha(pasta_dos_registros(p), inicio);
    if (auto instalado = plataforma::instalar_relatorio_de_falhas(relatorio, cabecalho); !instalado)
        registrar("[miru] relatorio de falhas indisponivel: " + instalado.erro());
}

void anunciar_falhas_anteriores(plataforma::Plataforma& p) {
    const auto novas = recolher_falhas_novas(pasta_dos_registros(p));
    for (const auto& relatorio : novas)
        registrar("[miru] uma execucao anterior fechou de forma inesperada; relatorio: " + relatorio.string());
    if (novas.empty()) return;
    p.notificar(kTituloDaFalha, "Um relatorio foi salvo na pasta de registros. Clique para abrir a pasta.",
                [&p] { abrir_pasta_dos_registros(p); });
}

}  // namespace miru::diagnostico
