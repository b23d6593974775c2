/*
 * Checks the gate between page scripts and the host's commands: who may call, which names exist
 * and how arguments are read. Most tests register one echo command and send it an Invocacao
 * carrying the command name, the arguments, the label of the calling webview and its origin. Since
 * the command returns its arguments untouched, a successful result shows exactly what the gate let
 * through.
 */
#include "servicos/comandos.h"

#include <gtest/gtest.h>

namespace miru {
namespace {

using plataforma::Invocacao;

// The echo never fails by itself, so an error seen by a test comes from the dispatcher.
ComandosDoHost comandos_com_eco() {
    ComandosDoHost comandos;
    comandos.registrar("eco", [](const json& args) -> Resultado<json> { return args; });
    return comandos;
}

// Label and origin must both match, and exactly. A right label on a foreign origin fails, as do a
// right origin with an unknown label, a longer origin that merely starts with the app's, and a
// label in different case.
TEST(Comandos, SoJanelasDoAppNaOrigemDoApp) {
    const auto comandos = comandos_com_eco();
    struct Caso {
        const char* rotulo;
        const char* origem;
        bool permitido;
    };
    const Caso casos[] = {
        {"casca", "miru://app", true},
        {"login", "miru://app", true},
        {"5511999", "miru://app", false},       // an account webview
        {"casca", "https://web.exemplo", false},  // the shell webview navigated away
        {"login", "miru://app.evil", false},
        {"Casca", "miru://app", false},
    };
    for (const auto& caso : casos) {
        // The command exists in every case, so a refusal can only come from the caller's identity.
        auto r = comandos.invocar(Invocacao{"eco", json{{"a", 1}}, caso.rotulo, caso.origem});
        EXPECT_EQ(r.ok(), caso.permitido) << caso.rotulo << " " << caso.origem;
        if (!caso.permitido) {
            EXPECT_EQ(r.erro(), "comando eco nao permitido para esta janela");
        }
    }
}

// The caller here is fully allowed, which isolates the name lookup. The empty name is treated like
// any other unknown one.
TEST(Comandos, SoComandosRegistrados) {
    const auto comandos = comandos_com_eco();
    // Operations of the desktop shell that pages never get: updater, notifications.
    for (const char* nome : {"plugin:updater|check", "notificar", "atualizar", ""}) {
        auto r = comandos.invocar(Invocacao{nome, json::object(), "casca", "miru://app"});
        ASSERT_FALSE(r.ok()) << nome;
        EXPECT_EQ(r.erro(), std::string("comando ") + nome + " nao encontrado");
    }
}

// An array is valid JSON but has no named arguments; the handler receives {} in its place, so
// handlers can look up keys without checking the outer type.
TEST(Comandos, ArgumentosNaoObjetoViramObjetoVazio) {
    const auto comandos = comandos_com_eco();
    auto r = comandos.invocar(Invocacao{"eco", json::array({1}), "casca", "miru://app"});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, json::object());
}

// Types are not converted: the string "1" is no number and 1.5 is no boolean. The error names the
// key and tells a missing argument from one of the wrong type.
TEST(Comandos, LeituraDeArgumentos) {
    const json args = {{"contaId", "a"}, {"deslogar", true}, {"x", 1.5}, {"n", "1"}};
    EXPECT_EQ(*argumento_texto(args, "contaId"), "a");
    EXPECT_EQ(*argumento_booleano(args, "deslogar"), true);
    EXPECT_EQ(*argumento_numero(args, "x"), 1.5);
    EXPECT_EQ(argumento_texto(args, "falta").erro(), "argumento ausente: falta");
    EXPECT_EQ(argumento_numero(args, "n").erro(), "argumento n precisa ser numero");
    EXPECT_EQ(argumento_booleano(args, "x").erro(), "argumento x precisa ser booleano");
}

}  // namespace
}  // namespace miru
