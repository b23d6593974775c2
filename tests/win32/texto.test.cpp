// Text between UTF-8 and UTF-16, and the environment read through it: a value that is not valid
// Unicode counts as unset on Windows as on Linux.
#include "plataforma/win32/texto.h"

#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "plataforma/variaveis.h"
#include "servicos/ambiente.h"

namespace miru::plataforma::win32 {
namespace {

TEST(Texto, IdaEVolta) {
    struct Caso {
        const char* nome;
        std::string utf8;
        std::wstring utf16;
    };
    const Caso casos[] = {
        {"ascii", "MIRU", L"MIRU"},
        {"acentos", "Maquina da vendedora \xc3\xa7\xc3\xa3", L"Maquina da vendedora \u00e7\u00e3"},
        {"fora do plano basico", "\xf0\x9f\x98\x80", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}},
        {"byte invalido", "a\xff" "b", std::wstring{L'a', wchar_t(0xDCFF), L'b'}},
        {"sequencia cortada", "\xc3", std::wstring{wchar_t(0xDCC3)}},
        {"vazio", "", L""},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(largo(caso.utf8), caso.utf16) << caso.nome;
        EXPECT_EQ(estreito(caso.utf16), caso.utf8) << caso.nome;
    }
    // A lone surrogate that no byte made comes out as bytes no UTF-8 reader accepts.
    EXPECT_FALSE(ambiente::utf8_valido(estreito(std::wstring{L'x', wchar_t(0xD800)})));
    EXPECT_FALSE(ambiente::utf8_valido(estreito(std::wstring{wchar_t(0xDE00), L'y'})));
}

TEST(Texto, AmbienteNaoUnicodeContaComoAusente) {
    teste::Ambiente ambiente;
    ambiente.definir("COMPUTERNAME", "  PC-\xc3\xa7  ");
    EXPECT_EQ(ambiente::ler("COMPUTERNAME"), "PC-\xc3\xa7");
    ambiente.definir("COMPUTERNAME", "PC-\xff");  // an unpaired surrogate in the process block
    EXPECT_EQ(ambiente::ler("COMPUTERNAME"), std::nullopt);
    ambiente.definir("MIRU_CLIENTE_PROXY_SENHA", "");
    EXPECT_EQ(ambiente::ler_cru("MIRU_CLIENTE_PROXY_SENHA"), "");  // set and empty is not unset
    ambiente.remover("MIRU_CLIENTE_PROXY_SENHA");
    EXPECT_EQ(ambiente::ler_cru("MIRU_CLIENTE_PROXY_SENHA"), std::nullopt);
}

}  // namespace
}  // namespace miru::plataforma::win32
