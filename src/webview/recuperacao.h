#pragma once
// Messages that arrived while nobody listened (the client closed, a page reloading): every time
// an account's page becomes ready the host hands it the account's mark, and the page reports what
// is newer as ordinary `mensagem` events, then one "miru:recuperacao" with the counts. UI thread.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "canal/marcas.h"

namespace miru::webview {

// The page's summary of one catch-up.
inline constexpr const char* kTipoResumoDaRecuperacao = "miru:recuperacao";

class RecuperacaoDeMensagens {
public:
    explicit RecuperacaoDeMensagens(std::shared_ptr<canal::ArmazemDeMarcas> marcas);

    // The page said `pronta` (its own digits, "" when it gave none): the script that asks it for
    // what is newer than the mark. A mark kept for another phone counts as none.
    std::string pedir(const std::string& conta, const std::string& numero);
    // A `mensagem` this process queued for the account: a later catch-up in this process starts
    // after it, even before the backend confirmed it.
    void relatada(const std::string& conta, std::int64_t t, const std::string& id);
    // The page's summary; taken once per request. Without a mark, the page's newest message time
    // becomes the account's mark.
    void resumo(const std::string& conta, const nlohmann::json& dados);
    // The account's tab is gone: nothing of this process is kept for it (its mark stays).
    void esquecer(const std::string& conta);

private:
    struct Pedido {
        std::string numero;
        bool sem_marca = false;
    };
    std::shared_ptr<canal::ArmazemDeMarcas> marcas_;
    std::map<std::string, canal::MarcaDeMensagens> nesta_execucao_;
    std::map<std::string, Pedido> pedidos_;
};

}  // namespace miru::webview
