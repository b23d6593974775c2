/*
 * Starts the simulator inside the test process and logs people in as the host does. The
 * constructor ties the backend to the fixture's clock and then starts the server on that backend.
 * A login goes out as raw bytes through trocar_bytes, comes back through ler_resposta_crua, and
 * token_de_canal takes the token from it. The fixture declares the clock, the backend and the
 * server in that order, so they are destroyed in reverse and the server goes first.
 */
#include "apoio/simulador.h"

#include <cstdlib>

namespace miru::teste {

std::filesystem::path raiz_do_repositorio() {
    const char* raiz = std::getenv("MIRU_RAIZ");
    return raiz ? std::filesystem::path(raiz) : std::filesystem::current_path();
}

Simulador::Simulador() : Simulador(simulador::ConfiguracaoDoBackend{}) {}

Simulador::Simulador(simulador::ConfiguracaoDoBackend configuracao) {
    // Replaces any clock the caller set, so relogio.avancar moves the backend's time. It must be
    // set before the configuration is moved away.
    configuracao.relogio = [this] { return relogio.agora(); };
    if (configuracao.pasta_whatsapp.empty())
        configuracao.pasta_whatsapp = raiz_do_repositorio() / "tools" / "whatsapp-simulado";
    backend = std::make_unique<simulador::Backend>(std::move(configuracao));
    auto iniciado = simulador::Servidor::iniciar(*backend);
    if (!iniciado) throw std::runtime_error(iniciado.erro());
    servidor = std::move(*iniciado);
}

RespostaHttp ler_resposta_crua(const std::string& bytes) {
    RespostaHttp saida;
    auto fim_da_cabeca = bytes.find("\r\n\r\n");
    // Bytes without a blank line give status 0 and no headers.
    if (fim_da_cabeca == std::string::npos) return saida;
    auto cabeca = bytes.substr(0, fim_da_cabeca);
    saida.corpo = bytes.substr(fim_da_cabeca + 4);
    auto fim_da_linha = cabeca.find("\r\n");
    auto linha = cabeca.substr(0, fim_da_linha);
    // Takes the three characters after the first space: "HTTP/1.1 200 OK" gives 200.
    saida.status = static_cast<unsigned>(std::stoul(linha.substr(linha.find(' ') + 1, 3)));
    // npos means the line just handled was the last one, so a head with a status line alone skips
    // the loop.
    while (fim_da_linha != std::string::npos) {
        auto inicio = fim_da_linha + 2;
        fim_da_linha = cabeca.find("\r\n", inicio);
        auto campo = cabeca.substr(inicio, fim_da_linha == std::string::npos ? std::string::npos : fim_da_linha - inicio);
        auto dois_pontos = campo.find(':');
        auto valor = campo.substr(dois_pontos + 1);
        // A value made of spaces alone finds npos here and is erased whole.
        valor.erase(0, valor.find_first_not_of(' '));
        saida.cabecalhos.emplace_back(campo.substr(0, dois_pontos), valor);
    }
    return saida;
}

RespostaHttp Simulador::login_do_host(const std::string& email, const std::string& senha) {
    const auto corpo = json{{"dispositivoCanal", {{"idLocal", "3f1c2a4e-8b7d-4c1a-9e2f-0a1b2c3d4e5f"}, {"rotulo", "PC-TESTE"}}},
                            {"email", email},
                            {"manterConectado", true},
                            {"senha", senha}}
                           .dump();
    // Connection: close is what ends the read loop in trocar_bytes.
    const auto pedido = "POST /v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                        "Content-Length: " + std::to_string(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo;
    return ler_resposta_crua(trocar_bytes(porta(), pedido));
}

std::string Simulador::token_de_canal(const std::string& email) {
    auto resposta = login_do_host(email, kSenhaDemo);
    auto corpo = resposta.json_do_corpo();
    // Status 200 is not enough: a person who gets a challenge also has 200, but no tokenCanal.
    if (resposta.status != 200 || !corpo.contains("tokenCanal")) {
        ADD_FAILURE() << "login do host falhou: " << resposta.status << " " << resposta.corpo;
        return {};
    }
    return corpo["tokenCanal"].get<std::string>();
}

}  // namespace miru::teste
