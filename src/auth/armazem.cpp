/*
 * Keeps the channel token and the local device id as small text files, and picks the token a
 * session starts with. A file that is missing, not valid UTF-8 or blank counts as no value at all.
 * Both writers create the folder first and then replace the whole file; their failures are logged,
 * while a failed removal is returned to the caller. Nothing is cached, so each read goes back to
 * disk.
 */
#include "auth/armazem.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <sodium.h>

#include "comum/log.h"
#include "plataforma/arquivo_atomico.h"
#include "servicos/ambiente.h"

namespace miru::auth {

namespace {

// The error is dropped on purpose: without a folder the write that follows fails too, and that
// failure is the one logged.
void criar_pasta(const std::filesystem::path& pasta) {
    std::error_code ignorado;
    std::filesystem::create_directories(pasta, ignorado);
}

}  // namespace

std::optional<std::string> ler_texto_utf8(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    if (!entrada) return std::nullopt;
    std::string conteudo((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
    if (entrada.bad() || !ambiente::utf8_valido(conteudo)) return std::nullopt;
    return conteudo;
}

Resultado<void> escrever_atomico(const std::filesystem::path& arquivo, std::string_view conteudo) {
    return plataforma::escrever_atomico(arquivo, conteudo);
}

std::optional<std::string> ler_token_guardado(const std::optional<std::filesystem::path>& pasta) {
    if (!pasta) return std::nullopt;
    auto conteudo = ler_texto_utf8(*pasta / kArquivoToken);
    if (!conteudo) return std::nullopt;
    std::string token = ambiente::aparar_unicode(*conteudo);
    if (token.empty()) return std::nullopt;
    return token;
}

std::optional<TokenEscolhido> escolher_token(const std::optional<std::filesystem::path>& pasta) {
    // The flag keeps the source, so a caller can tell a token that has no file behind it.
    if (auto token = ambiente::token()) return TokenEscolhido{std::move(*token), true};
    if (auto token = ler_token_guardado(pasta)) return TokenEscolhido{std::move(*token), false};
    return std::nullopt;
}

void guardar_token(const std::optional<std::filesystem::path>& pasta, const std::string& token) {
    if (!pasta) {
        registrar("[miru][auth] sem pasta de dados do app; token nao foi guardado");
        return;
    }
    criar_pasta(*pasta);
    if (!escrever_atomico(*pasta / kArquivoToken, token))
        registrar("[miru][auth] falha ao guardar o token do canal");
}

Resultado<void> apagar_token_guardado(const std::optional<std::filesystem::path>& pasta) {
    if (!pasta) return sucesso();
    std::error_code ec;
    // Removing a missing file leaves `ec` clear, so a second call also succeeds.
    std::filesystem::remove(*pasta / kArquivoToken, ec);
    if (ec) return erro(ec.message());
    return sucesso();
}

std::string novo_uuid_v4() {
    // Repeated calls are fine: sodium_init returns 1 once the library is ready, and only a
    // negative result is a failure.
    if (sodium_init() < 0) std::abort();  // no secure random source: nothing sensible to do
    unsigned char b[16];
    randombytes_buf(b, sizeof b);
    // The masks keep the random low bits and fix the high ones: 0xA7 becomes 0x47, so the third
    // group starts with "4". In the line below 0xFF becomes 0xBF, so the fourth group starts with
    // 8, 9, a or b.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string uuid;
    uuid.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Hyphens before these bytes give groups of 8-4-4-4-12 digits: 32 digits and 4 hyphens
        // fill the 36 reserved.
        if (i == 4 || i == 6 || i == 8 || i == 10) uuid.push_back('-');
        uuid.push_back(kHex[b[i] >> 4]);
        uuid.push_back(kHex[b[i] & 0x0F]);
    }
    return uuid;
}

std::string obter_id_local(const std::optional<std::filesystem::path>& pasta) {
    // With no folder nothing can be kept, so each call returns a different id.
    if (!pasta) return novo_uuid_v4();
    const auto arquivo = *pasta / kArquivoIdLocal;
    if (auto conteudo = ler_texto_utf8(arquivo)) {
        std::string id = ambiente::aparar_unicode(*conteudo);
        if (!id.empty()) return id;
    }
    std::string id = novo_uuid_v4();
    criar_pasta(*pasta);
    // The id is returned even when the write fails; the next call then finds no stored value and
    // makes another.
    if (!escrever_atomico(arquivo, id))
        registrar("[miru][auth] falha ao guardar o id-local; usando um volatil nesta sessao");
    return id;
}

}  // namespace miru::auth
