// The crash report of a fatal signal: written by the dying process, which then ends by that
// same signal, as it would have without the report.
#include "plataforma/falhas.h"

#include <csignal>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "apoio/apoio.h"
#include "main/falha_de_teste.h"

namespace miru::plataforma {
namespace {

namespace fs = std::filesystem;
using diagnostico::FalhaDeTeste;

struct Caso {
    const char* nome;
    int sinal;
    void (*falhar)();
    // The function that crashed, by name in the backtrace (the program exports its symbols);
    // null for a signal sent from outside.
    const char* quadro;
};

const Caso kCasos[] = {
    {"acesso invalido", SIGSEGV, [] { diagnostico::falhar_para_teste(FalhaDeTeste::acesso_invalido); },
     "falhar_para_teste"},
    {"pilha esgotada", SIGSEGV, [] { diagnostico::falhar_para_teste(FalhaDeTeste::pilha_esgotada); },
     "esgotar_a_pilha"},
    // On a thread of the client's own (prepared as the async runtime's are).
    {"pilha esgotada noutro fio", SIGSEGV,
     [] {
         std::thread([] {
             preparar_fio_para_falhas();
             diagnostico::falhar_para_teste(FalhaDeTeste::pilha_esgotada);
         }).join();
     },
     "esgotar_a_pilha"},
    // The call to abort() ends the function: its return address belongs to the next one.
    {"abort", SIGABRT, [] { diagnostico::falhar_para_teste(FalhaDeTeste::abortar); }, "(abort+0x"},
    {"SIGBUS", SIGBUS, [] { std::raise(SIGBUS); }, nullptr},
    {"SIGFPE", SIGFPE, [] { std::raise(SIGFPE); }, nullptr},
    {"SIGILL", SIGILL, [] { std::raise(SIGILL); }, nullptr},
};

const char* nome_do_sinal(int sinal) {
    switch (sinal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGABRT: return "SIGABRT";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        default: return "SIGILL";
    }
}

TEST(RelatorioDeFalhas, SinalFatalDeixaOSinalEAPilhaEOProcessoMorreDelePorFim) {
    for (const auto& caso : kCasos) {
        SCOPED_TRACE(caso.nome);
        teste::PastaTemporaria raiz;
        const auto relatorio = raiz / "registros" / "falha-x.txt";
        EXPECT_EXIT(
            {
                if (auto r = instalar_relatorio_de_falhas(relatorio, "MIRU Cliente teste\n"); !r) std::_Exit(3);
                caso.falhar();
            },
            testing::KilledBySignal(caso.sinal), "");

        ASSERT_TRUE(fs::exists(relatorio));
        struct stat info {};
        ASSERT_EQ(::stat(relatorio.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(::stat(relatorio.parent_path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);

        const std::string texto = teste::ler(relatorio);
        const std::string comeco = std::string("MIRU Cliente teste\nsinal: ") + nome_do_sinal(caso.sinal) + " (" +
                                   std::to_string(caso.sinal) + "), codigo ";
        EXPECT_EQ(texto.substr(0, comeco.size()), comeco) << texto;
        EXPECT_NE(texto.find("\npilha:\n"), std::string::npos) << texto;
        // backtrace_symbols_fd's form: "module(symbol+0xoffset)[0xaddress]", one per frame.
        EXPECT_TRUE(std::regex_search(texto, std::regex(R"(\n\S+\(\S*\+0x[0-9a-f]+\)\[0x[0-9a-f]+\]\n)"))) << texto;
        if (caso.quadro) {
            EXPECT_NE(texto.find(caso.quadro), std::string::npos) << texto;
        }
    }
}

}  // namespace
}  // namespace miru::plataforma
