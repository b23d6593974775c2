#pragma once
// The client as a child process: its whole environment given, its standard output and error in
// one file, ended by its id only.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "comum/resultado.h"

namespace miru::verificador {

using Ambiente = std::map<std::string, std::string>;

Ambiente ambiente_atual();
// The running program's own file (the browser stand-in is this program again).
std::filesystem::path este_programa();

class Processo {
public:
    static Resultado<std::unique_ptr<Processo>> iniciar(const std::filesystem::path& programa, const Ambiente& ambiente,
                                                        const std::filesystem::path& saida);
    ~Processo();  // ends it when still running
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;

    // The exit code once it ended.
    std::optional<int> codigo();
    unsigned long id() const;
    // Asks it to end, then forces it after a few seconds.
    void encerrar();

    struct Impl;
    explicit Processo(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace miru::verificador
