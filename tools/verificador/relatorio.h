#pragma once
// One line per checklist item, "ok" or "FALHA" with the reason, printed as it is decided and
// written whole to the report file at the end.
#include <filesystem>
#include <string>
#include <vector>

#include "comum/resultado.h"

namespace miru::verificador {

class Relatorio {
public:
    void ok(const std::string& item, const std::string& detalhe = "");
    void falha(const std::string& item, const std::string& motivo);
    // An item a person had to answer and nobody did: not seen, not a failure.
    void sem_resposta(const std::string& item, const std::string& motivo);
    // Lines that are not items (where the logs are, why the walk stopped).
    void nota(const std::string& texto);

    bool tudo_ok() const { return falhas_ == 0 && itens_ > 0; }
    const std::vector<std::string>& linhas() const { return linhas_; }
    Resultado<void> gravar(const std::filesystem::path& arquivo) const;

private:
    void anotar(std::string linha);
    std::vector<std::string> linhas_;
    int itens_ = 0;
    int falhas_ = 0;
    int sem_resposta_ = 0;
};

}  // namespace miru::verificador
