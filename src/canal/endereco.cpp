#include "canal/endereco.h"

#include "comum/endereco.h"

namespace miru::canal {

Resultado<EnderecoDoCanal> interpretar_endereco(std::string_view endereco) {
    constexpr const char* kEsquema = "endereco do canal precisa comecar com ws:// ou wss://";
    const std::string esquema = esquema_de(endereco);
    if ((esquema != "ws" && esquema != "wss") || endereco.substr(esquema.size(), 3) != "://") return erro(kEsquema);
    auto lido = Endereco::analisar(endereco);
    if (!lido) {
        if (lido.erro() == "endereco invalido") return erro("endereco do canal invalido");
        return erro(lido.erro() + " no endereco do canal");
    }
    if (lido->tem_usuario()) return erro("endereco do canal com usuario nao e aceito");
    if (lido->host().empty()) return erro("host vazio no endereco do canal");
    EnderecoDoCanal e;
    e.com_tls = esquema == "wss";
    e.servidor = lido->host();
    e.porta = *lido->porta();
    e.cabecalho_host = lido->autoridade();
    e.alvo = lido->alvo();
    return e;
}

bool valor_de_cabecalho_valido(std::string_view valor) {
    for (char c : valor) {
        const auto b = static_cast<unsigned char>(c);
        // The unsigned cast keeps bytes from 0x80 up out of the control range; they are accepted,
        // as is an empty value.
        if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
    }
    return true;
}

}  // namespace miru::canal
