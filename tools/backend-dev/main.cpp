// miru-backend-dev: the local backend simulator (see README.md beside this file).
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <pthread.h>

#include "backend-dev/backend.h"
#include "backend-dev/opcoes.h"
#include "backend-dev/servidor.h"
#include "comum/log.h"

namespace {

// Written whole under a temporary name, then renamed: a script polling for the file never reads
// half of it.
bool gravar_enderecos(const std::filesystem::path& arquivo, const std::string& texto) {
    auto temporario = arquivo;
    // Extending the target's own path keeps the temporary in the same folder, so the rename only
    // swaps a name there.
    temporario += ".tmp";
    {
        // The inner block closes the stream, and so writes out its buffer, before the file is
        // renamed.
        std::ofstream saida(temporario, std::ios::binary | std::ios::trunc);
        if (!(saida << texto)) return false;
    }
    std::error_code erro;
    std::filesystem::rename(temporario, arquivo, erro);
    return !erro;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace miru::simulador;
    auto opcoes = ler_opcoes(std::vector<std::string>(argv + 1, argv + argc));
    if (!opcoes) {
        std::cerr << "miru-backend-dev: " << opcoes.erro() << "\n";
        // Status 2 means a bad command line and 1 a failed start or address file; help and an end
        // by signal give 0.
        return 2;
    }
    if (opcoes->ajuda) {
        std::cout << texto_de_ajuda();
        return 0;
    }
    if (!std::filesystem::is_directory(opcoes->pasta_whatsapp))
        miru::registrar("[backend-dev] aviso: pasta do WhatsApp simulado nao existe: " + opcoes->pasta_whatsapp.string());

    // The server's threads inherit this mask; only the main thread takes the signals, in sigwait.
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGINT);
    sigaddset(&sinais, SIGTERM);
    // This has to run before Servidor::iniciar: a thread started earlier would keep the signals
    // unblocked, and a Ctrl-C taken there would end the process without removing the address file.
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

    ConfiguracaoDoBackend configuracao;
    configuracao.pasta_whatsapp = opcoes->pasta_whatsapp;
    configuracao.pasta_de_atualizacoes = opcoes->pasta_de_atualizacoes;
    configuracao.recuperacao_ligada = opcoes->recuperacao;
    Backend backend(std::move(configuracao));
    // Declared after `backend`, which it is given by reference, so it is destroyed first.
    auto servidor = Servidor::iniciar(backend, {.porta = opcoes->porta});
    if (!servidor) {
        std::cerr << "miru-backend-dev: " << servidor.erro() << "\n";
        return 1;
    }
    // The port comes from the server because the option may be 0, which asks for any free one.
    const auto enderecos = texto_dos_enderecos((*servidor)->porta());
    // Flushed because the process now waits in sigwait, and a script reading through a pipe would
    // otherwise see nothing.
    std::cout << enderecos << std::flush;
    if (opcoes->arquivo_de_enderecos && !gravar_enderecos(*opcoes->arquivo_de_enderecos, enderecos)) {
        std::cerr << "miru-backend-dev: nao consegui gravar " << opcoes->arquivo_de_enderecos->string() << "\n";
        return 1;
    }
    miru::registrar("[backend-dev] ouvindo em 127.0.0.1:" + std::to_string((*servidor)->porta()));

    int sinal = 0;
    sigwait(&sinais, &sinal);
    miru::registrar("[backend-dev] encerrando");
    if (opcoes->arquivo_de_enderecos) {
        // With the error_code overload, a failed removal does not throw during shutdown.
        std::error_code ignorado;
        std::filesystem::remove(*opcoes->arquivo_de_enderecos, ignorado);
    }
    return 0;
}
