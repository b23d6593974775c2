#include "auth/login.h"

#include <nlohmann/json.hpp>

#include "auth/armazem.h"
#include "comum/log.h"
#include "servicos/ambiente.h"
#include "servicos/janelas.h"

namespace miru::auth {

using json = nlohmann::json;

namespace {

// A missing member or one of another type reads as empty instead of throwing.
std::string texto_ou_vazio(const json& objeto, const char* chave) {
    const auto it = objeto.find(chave);
    return it != objeto.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Replaces what is not UTF-8 rather than throwing: the texts come from outside.
std::string em_json(const json& valor) { return valor.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

std::optional<DadosDoLogin> ler_mensagem_de_login(const std::string& texto) {
    // With exceptions off, broken JSON yields a discarded value, which is not an object and so
    // fails the next test.
    const json mensagem = json::parse(texto, nullptr, /*allow_exceptions=*/false);
    if (!mensagem.is_object()) return std::nullopt;
    const auto tipo = mensagem.find("tipo");
    // The order matters: get_ref throws on a value that is not a string.
    if (tipo == mensagem.end() || !tipo->is_string() || tipo->get_ref<const std::string&>() != "miru:login")
        return std::nullopt;
    DadosDoLogin dados;
    const auto corpo = mensagem.find("dados");
    // A login message without usable "dados" is still a login: the fields keep their defaults and
    // the server judges them.
    if (corpo != mensagem.end() && corpo->is_object()) {
        dados.email = texto_ou_vazio(*corpo, "email");
        dados.senha = texto_ou_vazio(*corpo, "senha");
        const auto manter = corpo->find("manter");
        if (manter != corpo->end() && manter->is_boolean()) dados.manter = manter->get<bool>();
    }
    return dados;
}

std::string corpo_do_login(const DadosDoLogin& dados, const std::string& id_local,
                           const std::string& rotulo) {
    // nlohmann's objects are ordered maps: the members come out in byte order of their names,
    // which is the order the backend is given.
    json corpo = {
        {"dispositivoCanal", {{"idLocal", id_local}, {"rotulo", rotulo}}},
        {"email", dados.email},
        {"manterConectado", dados.manter},
        {"senha", dados.senha},
    };
    return em_json(corpo);
}

// Maps each outcome to what the page should be told. Network error texts go only to the log; the
// user sees a fixed sentence.
ResultadoLogin interpretar_resposta(const Resultado<RespostaBackend>& resposta) {
    using T = ResultadoLogin::Tipo;
    if (!resposta) {
        registrar("[miru][auth] falha de rede no login: " + resposta.erro());
        return {T::mensagem, "Nao foi possivel falar com o servidor. Confira a conexao e tente de novo."};
    }
    const json& corpo = resposta->corpo;
    switch (resposta->codigoHttp) {
        case 200: {
            if (corpo.is_object()) {
                // The challenge is looked for first, so an answer holding both members does not
                // count as logged in.
                if (auto d = corpo.find("desafio"); d != corpo.end() && d->is_string())
                    return {T::desafio, d->get<std::string>()};
                if (auto t = corpo.find("tokenCanal"); t != corpo.end() && t->is_string())
                    return {T::tokenCanal, t->get<std::string>()};
            }
            // Reached when a 200 holds neither member as a string, for example with "tokenCanal"
            // set to null.
            return {T::mensagem, "O canal nao esta habilitado no servidor."};
        }
        case 401: return {T::mensagem, "E-mail ou senha invalidos."};
        case 423: return {T::mensagem, "Conta bloqueada por tentativas. Aguarde e tente de novo."};
        default: return {T::mensagem, "Nao foi possivel entrar. Tente de novo."};
    }
}

std::string script_de_resposta(const ResultadoLogin& resultado) {
    // The script does nothing when the page has not defined the function.
    const std::string prefixo = "window.miruLoginResposta && window.miruLoginResposta(";
    switch (resultado.tipo) {
        // The token itself is not passed to the page, only the fact of success.
        case ResultadoLogin::Tipo::tokenCanal: return prefixo + "{ok:true})";
        case ResultadoLogin::Tipo::desafio:
            // em_json quotes and escapes the text, so it stays one string literal: a"b is written
            // as "a\"b".
            return prefixo + "{ok:false,desafio:" + em_json(resultado.texto) + "})";
        case ResultadoLogin::Tipo::mensagem:
            return prefixo + "{ok:false,mensagem:" + em_json(resultado.texto) + "})";
    }
    return {};
}

Login::Login(Ligacoes ligacoes) : estado_(std::make_shared<Estado>(Estado{std::move(ligacoes)})) {}

void Login::tratar_mensagem(const std::string& mensagem, const std::string& base) {
    auto dados = ler_mensagem_de_login(mensagem);
    if (!dados) return;
    const std::string id_local = obter_id_local(estado_->ligacoes.pasta_de_dados);
    const std::string corpo = corpo_do_login(*dados, id_local, ambiente::nome_do_computador());

    asio::co_spawn(estado_->ligacoes.runtime.contexto(),
                   tarefa_de_login(estado_, base, corpo, dados->email, estado_->limite), asio::detached);
}

asio::awaitable<void> Login::tarefa_de_login(std::weak_ptr<Estado> fraco, std::string base,
                                             std::string corpo, std::string email,
                                             std::chrono::steady_clock::duration limite) {
    // The platform outlives the runtime; the login state may not (it goes with the application).
    plataforma::Plataforma* plataforma = nullptr;
    if (auto estado = fraco.lock()) plataforma = &estado->ligacoes.plataforma;
    if (!plataforma) co_return;
    auto resposta = co_await postar_json(std::move(base), kEndpointDoLogin, std::move(corpo), limite);
    ResultadoLogin resultado = interpretar_resposta(resposta);
    // Once the loop is gone (shutting down), the outcome is dropped.
    plataforma->no_fio_da_ui([fraco, resultado = std::move(resultado), email = std::move(email)] {
        if (auto estado = fraco.lock()) estado->aplicar(resultado, email);
    });
}

void Login::Estado::aplicar(const ResultadoLogin& resultado, const std::string& email) {
    // After the shell opened, the login is over: a later answer (two logins were posted) must
    // not open a second shell and channel.
    if (casca_aberta) return;
    if (resultado.tipo != ResultadoLogin::Tipo::tokenCanal) {
        ligacoes.responder(script_de_resposta(resultado));
        return;
    }
    guardar_token(ligacoes.pasta_de_dados, resultado.texto);
    ligacoes.responder(script_de_resposta(resultado));
    casca_aberta = true;
    if (ligacoes.ao_entrar) ligacoes.ao_entrar(resultado.texto, email);
    if (auto aberta = ligacoes.abrir_casca(resultado.texto); !aberta)
        registrar("[miru] falha ao abrir a casca apos o login: " + aberta.erro());
    if (auto janela = ligacoes.plataforma.janela(janelas::kLogin)) janela->destruir();
}

}  // namespace miru::auth
