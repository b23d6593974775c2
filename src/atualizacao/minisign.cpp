/*
 * Decodes minisign keys and signatures into fixed-size arrays and checks them with libsodium. The
 * file readers undo an outer Base64 layer, split the text into lines and decode the Base64 of the
 * key or signature lines, refusing wrong line counts and sizes. Parsing proves nothing by itself:
 * verificar_arquivo vouches for the package's bytes and verificar_comentario for the trusted
 * comment. Neither calls the other, so a caller that relies on both must run both.
 */
#include "atualizacao/minisign.h"

#include <optional>
#include <vector>

#include <sodium.h>

namespace miru::atualizacao {

namespace {

std::string_view aparar(std::string_view t) {
    const auto espaco = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!t.empty() && espaco(t.front())) t.remove_prefix(1);
    while (!t.empty() && espaco(t.back())) t.remove_suffix(1);
    return t;
}

// Decodes padded standard Base64 after trimming the outer whitespace. No characters are ignored
// inside, so a line break in the middle is refused.
std::optional<std::vector<std::uint8_t>> base64(std::string_view texto) {
    // sodium_init may be called repeatedly; it returns 1 when the library is already set up, and
    // only a negative value is a failure.
    if (sodium_init() < 0) return std::nullopt;
    texto = aparar(texto);
    // Rounded up, with room to spare: a key line of 56 characters gets 56 / 4 * 3 + 3 = 45 bytes
    // and fills 42, and resize then drops the rest.
    std::vector<std::uint8_t> saida(texto.size() / 4 * 3 + 3);
    std::size_t tamanho = 0;
    const char* fim = nullptr;
    // Given fim, the decoder may stop early and still report success, so the stop position must
    // also be the end of the text.
    if (sodium_base642bin(saida.data(), saida.size(), texto.data(), texto.size(), nullptr, &tamanho,
                          &fim, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        fim != texto.data() + texto.size())
        return std::nullopt;
    saida.resize(tamanho);
    return saida;
}

// The lines of a minisign file: LF or CR LF ends; trailing empty lines are allowed.
std::vector<std::string_view> linhas(std::string_view texto) {
    std::vector<std::string_view> saida;
    while (!texto.empty()) {
        const auto p = texto.find('\n');
        std::string_view linha = texto.substr(0, p);
        if (linha.ends_with('\r')) linha.remove_suffix(1);
        saida.push_back(linha);
        if (p == std::string_view::npos) break;
        texto.remove_prefix(p + 1);
    }
    while (!saida.empty() && saida.back().empty()) saida.pop_back();
    return saida;
}

constexpr std::string_view kComentario = "untrusted comment: ";
constexpr std::string_view kComentarioConfiavel = "trusted comment: ";

}  // namespace

Resultado<ChavePublicaMinisign> ler_linha_da_chave(std::string_view texto) {
    auto bytes = base64(texto);
    // 42 bytes: 2 for the algorithm, 8 for the key id and 32 for the key. The copies below do no
    // bounds check and depend on this size.
    if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd')
        return erro("chave publica minisign invalida");
    ChavePublicaMinisign chave;
    std::copy(bytes->begin() + 2, bytes->begin() + 10, chave.id.begin());
    std::copy(bytes->begin() + 10, bytes->end(), chave.chave.begin());
    return chave;
}

Resultado<ChavePublicaMinisign> ler_chave_publica(std::string_view base64_do_arquivo) {
    auto arquivo = base64(base64_do_arquivo);
    if (!arquivo) return erro("chave publica minisign invalida");
    // A named string, because the lines in l are views into it.
    const std::string texto(arquivo->begin(), arquivo->end());
    const auto l = linhas(texto);
    if (l.size() != 2 || !l[0].starts_with(kComentario)) return erro("chave publica minisign invalida");
    return ler_linha_da_chave(l[1]);
}

Resultado<AssinaturaMinisign> ler_texto_da_assinatura(std::string_view texto) {
    const auto l = linhas(texto);
    if (l.size() != 4 || !l[0].starts_with(kComentario) || !l[2].starts_with(kComentarioConfiavel))
        return erro("assinatura minisign invalida");
    auto assinatura = base64(l[1]);
    auto global = base64(l[3]);
    // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature; the global
    // signature is 64 bytes with no header.
    if (!assinatura || assinatura->size() != 74 || !global || global->size() != 64)
        return erro("assinatura minisign invalida");
    AssinaturaMinisign a;
    const std::uint8_t alg0 = (*assinatura)[0], alg1 = (*assinatura)[1];
    if (alg0 == 'E' && alg1 == 'd') a.pre_hash = false;
    else if (alg0 == 'E' && alg1 == 'D') a.pre_hash = true;
    else return erro("algoritmo de assinatura minisign desconhecido");
    std::copy(assinatura->begin() + 2, assinatura->begin() + 10, a.id_da_chave.begin());
    std::copy(assinatura->begin() + 10, assinatura->end(), a.assinatura.begin());
    // Kept exactly as written after the prefix, without trimming: these bytes are part of the
    // message under the global signature.
    a.comentario_confiavel = std::string(l[2].substr(kComentarioConfiavel.size()));
    std::copy(global->begin(), global->end(), a.assinatura_global.begin());
    return a;
}

Resultado<AssinaturaMinisign> ler_assinatura(std::string_view base64_do_arquivo) {
    auto arquivo = base64(base64_do_arquivo);
    if (!arquivo) return erro("assinatura minisign invalida");
    return ler_texto_da_assinatura(std::string_view(reinterpret_cast<const char*>(arquivo->data()), arquivo->size()));
}

Resultado<void> verificar_arquivo(const ChavePublicaMinisign& chave, const AssinaturaMinisign& a,
                                  std::string_view dados) {
    if (sodium_init() < 0) return erro("libsodium indisponivel");
    // The id is no proof, only a label; comparing it first tells a package signed with another key
    // from one whose signature fails.
    if (a.id_da_chave != chave.id) return erro("o pacote foi assinado com outra chave");

    const auto* bytes = reinterpret_cast<const unsigned char*>(dados.data());
    int ok;
    if (a.pre_hash) {
        // The full 64 bytes are needed: BLAKE2b mixes the output length into the hash, so a
        // shorter digest would not be a prefix of this one.
        unsigned char resumo[crypto_generichash_BYTES_MAX];
        crypto_generichash(resumo, sizeof resumo, bytes, dados.size(), nullptr, 0);
        ok = crypto_sign_verify_detached(a.assinatura.data(), resumo, sizeof resumo, chave.chave.data());
    } else {
        ok = crypto_sign_verify_detached(a.assinatura.data(), bytes, dados.size(), chave.chave.data());
    }
    if (ok != 0) return erro("a assinatura do pacote nao confere");
    return sucesso();
}

// Covers the comment and the file signature's bytes, not the package: the package's own bytes are
// vouched for only by verificar_arquivo.
Resultado<void> verificar_comentario(const ChavePublicaMinisign& chave, const AssinaturaMinisign& a) {
    if (sodium_init() < 0) return erro("libsodium indisponivel");
    if (a.id_da_chave != chave.id) return erro("o pacote foi assinado com outra chave");
    // The trusted comment is signed together with the file signature.
    std::string global(a.assinatura.begin(), a.assinatura.end());
    // The order is part of the signed message: the 64 signature bytes first, then the comment
    // without its "trusted comment: " prefix.
    global += a.comentario_confiavel;
    if (crypto_sign_verify_detached(a.assinatura_global.data(),
                                    reinterpret_cast<const unsigned char*>(global.data()), global.size(),
                                    chave.chave.data()) != 0)
        return erro("o comentario confiavel da assinatura nao confere");
    return sucesso();
}

}  // namespace miru::atualizacao
