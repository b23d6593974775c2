/*
 * Keeps a downloaded update package on disk and later runs it as an installer, in two separate
 * steps. instalar_atualizacao has guardar_instalador check the package's format, write it under a
 * random name and rename it to one fixed name. iniciar_atualizacao_pendente, called at a start and
 * after the message loop ends, has iniciar_instalador_guardado rename that file again and launch
 * it. The two steps share no state in memory, only the folder from pasta_da_atualizacao and the
 * file names in it.
 */
#include "plataforma/win32/instalador.h"

#include <string>

#include <windows.h>

#include <bcrypt.h>

#include "comum/log.h"
#include "plataforma/win32/plataforma_win32.h"
#include "plataforma/win32/sem_segredos.h"
#include "plataforma/win32/texto.h"
#include "servicos/manifesto.h"

namespace miru::plataforma::win32 {

namespace {

constexpr const wchar_t* kGuardado = L"MIRU-Cliente-atualizacao.exe";
// Must not be a prefix of kGuardado: the sweep in iniciar_instalador_guardado deletes every name
// that begins with it, and would take the waiting installer too.
constexpr const wchar_t* kPrefixoEmCurso = L"MIRU-Cliente-atualizacao-em-curso-";

Resultado<std::wstring> sufixo_aleatorio() {
    unsigned char aleatorio[12];
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, aleatorio, sizeof aleatorio, BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        return erro("sem fonte aleatoria para o nome do instalador");
    std::wstring sufixo;
    // Each byte gives two hex digits, high half first: 0xA7 becomes "a7", so 12 bytes make 24
    // characters.
    for (unsigned char b : aleatorio) sufixo += L"0123456789abcdef"[b >> 4], sufixo += L"0123456789abcdef"[b & 15];
    return sufixo;
}

}  // namespace

Resultado<void> conferir_formato_windows(std::string_view pacote) {
    // "MZ", then the PE header named at offset 0x3C.
    if (pacote.size() < 0x40 || !pacote.starts_with("MZ")) return erro("o pacote de atualizacao nao e um executavel do Windows");
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(pacote[i])); };
    // Little-endian: bytes 80 00 00 00 give offset 128. The cast to uint32_t in the lambda keeps
    // the shift by 24 out of the sign bit.
    const std::uint32_t pe = byte(0x3C) | byte(0x3D) << 8 | byte(0x3E) << 16 | byte(0x3F) << 24;
    // The size check above keeps the subtraction from wrapping: with 64 bytes the last accepted
    // offset is 60. The explicit length 4 keeps the two NULs in the comparison.
    if (pe > pacote.size() - 4 || pacote.substr(pe, 4) != std::string_view("PE\0\0", 4))
        return erro("o pacote de atualizacao nao e um executavel do Windows");
    return sucesso();
}

Resultado<void> guardar_instalador(std::string_view pacote, const std::filesystem::path& pasta) {
    // Checked before the disk is touched, so a refused package leaves an installer kept earlier in
    // place.
    if (auto formato = conferir_formato_windows(pacote); !formato) return erro(formato.erro());
    std::error_code falha;
    std::filesystem::create_directories(pasta, falha);
    if (falha) return erro("instalador nao gravado: " + falha.message());
    auto sufixo = sufixo_aleatorio();
    if (!sufixo) return erro(sufixo.erro());
    const std::filesystem::path novo = pasta / (L"MIRU-Cliente-atualizacao-novo-" + *sufixo + L".exe");

    // CREATE_NEW: never a file someone placed there before; no sharing for writing while we write.
    HANDLE h = CreateFileW(novo.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return erro("instalador nao gravado: " + mensagem_do_sistema(GetLastError()));
    for (std::size_t escrito = 0; escrito < pacote.size();) {
        // WriteFile counts in a DWORD, so a larger package goes in blocks of at most 1 GiB; the
        // loop also continues after a partial write.
        const DWORD bloco = static_cast<DWORD>(std::min<std::size_t>(pacote.size() - escrito, 1u << 30));
        DWORD n = 0;
        if (!WriteFile(h, pacote.data() + escrito, bloco, &n, nullptr) || n == 0) {
            const std::string motivo = mensagem_do_sistema(GetLastError());
            CloseHandle(h);
            DeleteFileW(novo.c_str());
            return erro("instalador nao gravado: " + motivo);
        }
        escrito += n;
    }
    const bool gravado = FlushFileBuffers(h);
    // Closed before the rename: the handle does not share delete access, so moving the file while
    // it is open would fail.
    CloseHandle(h);
    if (!gravado || !MoveFileExW(novo.c_str(), (pasta / kGuardado).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const std::string motivo = mensagem_do_sistema(GetLastError());
        DeleteFileW(novo.c_str());
        return erro("instalador nao gravado: " + motivo);
    }
    return sucesso();
}

Resultado<bool> iniciar_instalador_guardado(const std::filesystem::path& pasta, bool reabrir) {
    // With the error code, a folder that does not exist yet gives an empty loop instead of an
    // exception.
    std::error_code falha;
    // The installers started before have done their work by now (a running one stays).
    for (const auto& entrada : std::filesystem::directory_iterator(pasta, falha))
        if (entrada.path().filename().wstring().starts_with(kPrefixoEmCurso)) DeleteFileW(entrada.path().c_str());
    const std::filesystem::path guardado = pasta / kGuardado;
    if (!std::filesystem::exists(guardado, falha)) return false;
    auto sufixo = sufixo_aleatorio();
    if (!sufixo) return erro(sufixo.erro());
    const std::filesystem::path arquivo = pasta / (kPrefixoEmCurso + *sufixo + L".exe");
    if (!MoveFileExW(guardado.c_str(), arquivo.c_str(), 0))
        return erro("instalador nao iniciado: " + mensagem_do_sistema(GetLastError()));

    // CreateProcessW may write to its command line, hence a mutable string; the quotes keep a path
    // with spaces as one argument.
    std::wstring linha = L"\"" + arquivo.wstring() + L"\" " + kArgumentoPassivo;
    if (!reabrir) linha += std::wstring(L" ") + kArgumentoSemAbrir;
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION processo{};
    const SemSegredosNoAmbiente sem_segredos;
    if (!CreateProcessW(arquivo.c_str(), linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &inicio, &processo)) {
        const std::string motivo = mensagem_do_sistema(GetLastError());
        // The kept name was already given up by the move, so after a failed launch nothing is left
        // to retry until another package is kept.
        DeleteFileW(arquivo.c_str());
        return erro("instalador nao iniciado: " + motivo);
    }
    CloseHandle(processo.hThread);
    CloseHandle(processo.hProcess);
    return true;
}

std::filesystem::path PlataformaWin32::pasta_da_atualizacao() {
    const std::string id(manifesto::kIdDoApp);
    return pasta_de_dados(id).value_or(pasta_temporaria() / id) / "atualizacao";
}

// The per-user installer needs nothing of the running program's place: any verified package can
// be handed to it.
Resultado<void> PlataformaWin32::pode_instalar_atualizacao() { return sucesso(); }

Resultado<PassoDaVendedora> PlataformaWin32::instalar_atualizacao(const PacoteDeAtualizacao& pacote) {
    if (auto guardado = guardar_instalador(pacote.bytes, pasta_da_atualizacao()); !guardado) return erro(guardado.erro());
    registrar("[miru][atualizacao] instalador da versao " + pacote.versao + " guardado para o fim desta sessao");
    return PassoDaVendedora{};
}

bool PlataformaWin32::iniciar_atualizacao_pendente(bool reabrir) {
    // False here, as on failure, lets instancia_unica go on to open the client; only true makes
    // that start end.
    if (!exigir_webview2_) return false;
    auto iniciado = iniciar_instalador_guardado(pasta_da_atualizacao(), reabrir);
    if (!iniciado) {
        registrar("[miru][atualizacao] falhou: " + iniciado.erro());
        return false;
    }
    if (*iniciado) {
        registrar("[miru][atualizacao] instalador iniciado");
        std::fflush(stderr);
    }
    return *iniciado;
}

}  // namespace miru::plataforma::win32
