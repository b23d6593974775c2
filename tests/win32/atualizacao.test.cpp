// The Windows install step of an update: only a Windows executable is taken; it is written to a
// new file of the temporary folder and started in passive mode.
#include "plataforma/win32/instalador.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "plataforma/variaveis.h"
#include "plataforma/win32/texto.h"

namespace miru::plataforma::win32 {
namespace {

std::string ler_binario(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>()};
}

std::filesystem::path ao_lado_do_programa(const wchar_t* nome) {
    wchar_t programa[MAX_PATH]{};
    GetModuleFileNameW(nullptr, programa, MAX_PATH);
    return std::filesystem::path(programa).parent_path() / nome;
}

TEST(AtualizacaoWin32, SoExecutavelDoWindows) {
    const std::string real = ler_binario(ao_lado_do_programa(L"instalador-falso.exe"));
    // Guards the fixed offsets used below: bytes 0x3C to 0x3F must exist before they are read or
    // changed.
    ASSERT_GT(real.size(), 0x40u);
    EXPECT_TRUE(conferir_formato_windows(real).ok());
    std::string pe_fora = real;
    // The four bytes at 0x3C hold the PE header's offset, low byte first, so this makes it
    // 0x7FFFFFFF: positive even as a signed int, yet far past the end of the data.
    pe_fora[0x3C] = '\xff', pe_fora[0x3D] = '\xff', pe_fora[0x3E] = '\xff', pe_fora[0x3F] = '\x7f';
    std::string pe_apagado = real;
    // Joins only the low two bytes, enough for an offset below 65536: 0x80 and 0x00 give 128. The
    // casts stop a byte above 0x7F from turning negative.
    const auto pe = static_cast<unsigned char>(real[0x3C]) | static_cast<unsigned char>(real[0x3D]) << 8;
    pe_apagado[pe] = 'X';
    struct Caso {
        const char* nome;
        std::string pacote;
    };
    const Caso casos[] = {
        {"AppImage", std::string("\x7f" "ELF") + std::string(100, '\0')},
        {"vazio", ""},
        {"so o MZ", "MZ"},
        {"cabecalho PE alem do fim", pe_fora},
        {"sem a assinatura PE", pe_apagado},
        {"zip", std::string("PK\x03\x04") + std::string(100, '\0')},
    };
    for (const auto& caso : casos) {
        auto r = conferir_formato_windows(caso.pacote);
        ASSERT_FALSE(r.ok()) << caso.nome;
        EXPECT_EQ(r.erro(), "o pacote de atualizacao nao e um executavel do Windows") << caso.nome;
    }
}

TEST(AtualizacaoWin32, InstaladorGravadoAParteEIniciadoPassivo) {
    teste::PastaTemporaria pasta;
    teste::Ambiente ambiente;
    const auto saida = pasta / "linha-de-comando.txt";
    ambiente.definir("MIRU_TESTE_SAIDA_DO_INSTALADOR", estreito(saida.wstring()));
    const std::string pacote = ler_binario(ao_lado_do_programa(L"instalador-falso.exe"));

    auto primeiro = iniciar_instalador(pacote, pasta.caminho());
    ASSERT_TRUE(primeiro.ok()) << primeiro.erro();
    EXPECT_EQ(primeiro->parent_path(), pasta.caminho());
    EXPECT_TRUE(primeiro->filename().wstring().starts_with(L"MIRU-Cliente-atualizacao-"));
    // The child runs on its own and creates the file before filling it, so existence alone could
    // yield an empty read.
    ASSERT_TRUE(teste::ate_que([&] { return std::filesystem::exists(saida) && std::filesystem::file_size(saida) > 0; }));
    const std::string linha = ler_binario(saida);
    // The child writes raw wide characters with no terminator, so the length comes from the byte
    // count.
    const std::wstring recebida(reinterpret_cast<const wchar_t*>(linha.data()), linha.size() / sizeof(wchar_t));
    EXPECT_EQ(recebida, L"\"" + primeiro->wstring() + L"\" /PASSIVO");
    EXPECT_EQ(ler_binario(*primeiro), pacote);

    // Every update gets a name of its own: an older file is never reused nor overwritten.
    auto segundo = iniciar_instalador(pacote, pasta.caminho());
    ASSERT_TRUE(segundo.ok()) << segundo.erro();
    EXPECT_NE(*segundo, *primeiro);

    auto recusado = iniciar_instalador("\x7f" "ELF...", pasta.caminho());
    ASSERT_FALSE(recusado.ok());
    auto sem_pasta = iniciar_instalador(pacote, pasta / "nao-existe");
    ASSERT_FALSE(sem_pasta.ok());
    EXPECT_TRUE(sem_pasta.erro().starts_with("instalador nao gravado: ")) << sem_pasta.erro();
}

}  // namespace
}  // namespace miru::plataforma::win32
