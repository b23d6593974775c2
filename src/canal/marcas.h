#pragma once
// Where each number's incoming messages stand with the backend: the newest message it confirmed
// (WhatsApp's time, in seconds, and the ids seen at that second). A page that becomes ready
// reports what is newer, so what arrived while the client was closed reaches the backend too.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comum/resultado.h"

namespace miru::canal {

struct MarcaDeMensagens {
    std::int64_t t = 0;                // seconds since the epoch, as the page gives `t`
    std::vector<std::string> ids;      // the message ids already past at second `t`
    std::string numero;                // the phone the page said it is ("" when not known)
    bool operator==(const MarcaDeMensagens&) const = default;
};

// Moves the mark past a message; an older one leaves it where it is.
void avancar(MarcaDeMensagens& marca, std::int64_t t, const std::string& id);
// The later of two marks (their ids joined when they stand on the same second).
MarcaDeMensagens a_mais_nova(MarcaDeMensagens a, const MarcaDeMensagens& b);

// The marks per account. Any thread: confirmations come from the channel task.
class ArmazemDeMarcas {
public:
    virtual ~ArmazemDeMarcas() = default;
    virtual std::optional<MarcaDeMensagens> ler(const std::string& conta) = 0;
    virtual void gravar(const std::string& conta, const MarcaDeMensagens& marca) = 0;
};

class MarcasEmMemoria final : public ArmazemDeMarcas {
public:
    std::optional<MarcaDeMensagens> ler(const std::string& conta) override;
    void gravar(const std::string& conta, const MarcaDeMensagens& marca) override;

private:
    std::mutex trava_;
    std::map<std::string, MarcaDeMensagens> marcas_;
};

// A `mensagem` text the client wrote: its account, the second of its `recebidaEm` and its id.
struct MensagemRelatada {
    std::string conta;
    std::int64_t t = 0;
    std::string id;
};
std::optional<MensagemRelatada> mensagem_relatada(std::string_view texto);

// The backend confirmed these texts: each `mensagem` among them moves its account's mark.
void confirmar_mensagens(ArmazemDeMarcas& marcas, const std::vector<std::string>& textos);

}  // namespace miru::canal

namespace miru::armazem {
class Banco;
}

namespace miru::canal {

// The marks in the client's embedded store (table marcas_de_mensagens), so a catch-up after a
// restart starts where the backend's confirmations left the number. The store is opened at the
// first use (the data folder is not touched before a page is ready); when it cannot be, the marks
// last as long as the process, with one log line. A failed write is logged: the catch-up then
// starts from an older mark and the backend drops what it already has by id.
class MarcasNoBanco final : public ArmazemDeMarcas {
public:
    explicit MarcasNoBanco(std::filesystem::path pasta_de_dados);
    ~MarcasNoBanco() override;
    std::optional<MarcaDeMensagens> ler(const std::string& conta) override;
    void gravar(const std::string& conta, const MarcaDeMensagens& marca) override;

private:
    armazem::Banco* banco();  // under trava_

    std::mutex trava_;
    std::filesystem::path pasta_;
    bool tentou_ = false;
    std::unique_ptr<armazem::Banco> banco_;
    MarcasEmMemoria memoria_;
};

}  // namespace miru::canal
