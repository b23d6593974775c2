#include "plataforma/win32/instalador.h"

#include <string>

#include <windows.h>

#include <bcrypt.h>

#include "comum/log.h"
#include "plataforma/win32/plataforma_win32.h"
#include "plataforma/win32/texto.h"

namespace miru::plataforma::win32 {

Resultado<void> conferir_formato_windows(std::string_view pacote) {
    // "MZ", then the PE header named at offset 0x3C.
    if (pacote.size() < 0x40 || !pacote.starts_with("MZ")) return erro("o pacote de atualizacao nao e um executavel do Windows");
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(pacote[i])); };
    const std::uint32_t pe = byte(0x3C) | byte(0x3D) << 8 | byte(0x3E) << 16 | byte(0x3F) << 24;
    if (pe > pacote.size() - 4 || pacote.substr(pe, 4) != std::string_view("PE\0\0", 4))
        return erro("o pacote de atualizacao nao e um executavel do Windows");
    return sucesso();
}

Resultado<std::filesystem::path> iniciar_instalador(std::string_view pacote, const std::filesystem::path& pasta) {
    if (auto formato = conferir_formato_windows(pacote); !formato) return erro(formato.erro());
    unsigned char aleatorio[12];
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, aleatorio, sizeof aleatorio, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return erro("sem fonte aleatoria para o nome do instalador");
    std::string sufixo;
    for (unsigned char b : aleatorio) sufixo += "0123456789abcdef"[b >> 4], sufixo += "0123456789abcdef"[b & 15];
    const std::filesystem::path arquivo = pasta / ("MIRU-Cliente-atualizacao-" + sufixo + ".exe");

    // CREATE_NEW: never a file someone placed there before; no sharing for writing while we write.
    HANDLE h = CreateFileW(arquivo.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return erro("instalador nao gravado: " + mensagem_do_sistema(GetLastError()));
    for (std::size_t escrito = 0; escrito < pacote.size();) {
        const DWORD bloco = static_cast<DWORD>(std::min<std::size_t>(pacote.size() - escrito, 1u << 30));
        DWORD n = 0;
        if (!WriteFile(h, pacote.data() + escrito, bloco, &n, nullptr) || n == 0) {
            const std::string motivo = mensagem_do_sistema(GetLastError());
            CloseHandle(h);
            DeleteFileW(arquivo.c_str());
            return erro("instalador nao gravado: " + motivo);
        }
        escrito += n;
    }
    CloseHandle(h);

    std::wstring linha = L"\"" + arquivo.wstring() + L"\" " + kArgumentoPassivo;
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION processo{};
    if (!CreateProcessW(arquivo.c_str(), linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &inicio, &processo)) {
        const std::string motivo = mensagem_do_sistema(GetLastError());
        DeleteFileW(arquivo.c_str());
        return erro("instalador nao iniciado: " + motivo);
    }
    CloseHandle(processo.hThread);
    CloseHandle(processo.hProcess);
    return arquivo;
}

// The per-user installer needs nothing of the running program's place: any verified package can
// be handed to it.
Resultado<void> PlataformaWin32::pode_instalar_atualizacao() { return sucesso(); }

Resultado<void> PlataformaWin32::instalar_atualizacao(const PacoteDeAtualizacao& pacote) {
    auto instalador = iniciar_instalador(pacote.bytes, pasta_temporaria());
    if (!instalador) return erro(instalador.erro());
    // The installer replaces this very executable, which Windows keeps locked while it runs: the
    // client ends here, at once, with code 0 (the installer starts the new version when done).
    registrar("[miru][atualizacao] instalador da versao " + pacote.versao + " iniciado; o cliente sera encerrado");
    std::fflush(stderr);
    ExitProcess(0);
}

}  // namespace miru::plataforma::win32
