#pragma once
// The outgoing queue's store: one table of the shared database (armazem/banco.h), in arrival
// order, a row per text that is neither sent and confirmed nor a status. A thread of its own
// writes in batches (one transaction at most every 100 ms, or at once with 64 texts pending),
// so no producer waits on the disk: a crash loses at most the last ~100 ms.
//
// Texts belong to the person whose token queued them: they are only loaded for a token of the
// same person (the same token, or a login with the same e-mail); a login by someone else
// deletes them.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "armazem/banco.h"
#include "canal/fila_de_saida.h"
#include "comum/resultado.h"

namespace miru::canal {

class FilaDuravel : public Gravador, public std::enable_shared_from_this<FilaDuravel> {
public:
    struct Abertura {
        std::shared_ptr<FilaDuravel> fila;
        std::vector<TextoNaFila> guardados;  // this person's, oldest first
        std::uint64_t proximo_seq = 1;       // above every row of the table
    };
    // Opens the store in the data folder for the holder of `token`.
    static Resultado<Abertura> abrir(const std::filesystem::path& pasta_de_dados, const std::string& token);

    ~FilaDuravel() override;  // writes what is pending, then stops its thread

    void gravar(const TextoNaFila& texto) override;
    void apagar(std::uint64_t seq) override;
    // Writes what is pending now and returns when it is on disk (the process is ending).
    void descarregar() override;

private:
    FilaDuravel(std::unique_ptr<armazem::Banco> banco, std::string dono);
    void trabalhar();
    Resultado<void> escrever(const std::map<std::uint64_t, TextoNaFila>& inserir,
                             const std::vector<std::uint64_t>& apagar);

    std::unique_ptr<armazem::Banco> banco_;
    std::string dono_;
    std::mutex trava_;
    std::condition_variable mudou_;
    std::map<std::uint64_t, TextoNaFila> a_inserir_;
    std::vector<std::uint64_t> a_apagar_;
    std::uint64_t pedidos_ = 0;  // descarregar(): batches asked for and written
    std::uint64_t escritos_ = 0;
    bool parar_ = false;
    bool falhou_ = false;  // said once per streak of failed batches
    std::thread fio_;
};

// The person a token belongs to, as the store knows them: the e-mail of the login that gave it,
// else the token itself (kept as its SHA-256, never in the clear).
std::string dono_do_token(armazem::Banco& banco, const std::string& token);

// A login of `email` gave `token`: the token is that person's from now on, and texts kept for
// anyone else are deleted (one log line with how many).
Resultado<void> registrar_login_na_fila(const std::filesystem::path& pasta_de_dados, const std::string& token,
                                        const std::string& email);

}  // namespace miru::canal
