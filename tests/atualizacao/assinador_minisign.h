#pragma once
// A minisign signer for the tests, on libsodium alone: the update tests run where the minisign
// tool cannot be started (the Windows test programs under Wine). Its output is checked against
// the real tool where that exists (tarefa.test.cpp, MinisignReal).
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include <sodium.h>

namespace miru::atualizacao::teste_minisign {

inline std::string base64(std::string_view bytes) {
    std::string saida(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(saida.data(), saida.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    saida.resize(saida.size() - 1);
    return saida;
}

class Assinador {
public:
    Assinador() {
        if (sodium_init() < 0) std::abort();
        randombytes_buf(id_.data(), id_.size());
        crypto_sign_keypair(publica_.data(), secreta_.data());
    }

    // The public-key file's text, as `minisign -G` writes it.
    std::string arquivo_da_chave() const {
        return "untrusted comment: minisign public key de teste\n" + linha_da_chave() + "\n";
    }
    // Its second line (what `minisign -P` takes).
    std::string linha_da_chave() const { return base64("Ed" + bytes(id_) + bytes(publica_)); }

    // The .minisig text: "ED" signs the BLAKE2b-512 hash of the data, legacy "Ed" the data itself;
    // the global signature covers the file signature followed by the trusted comment.
    std::string assinar(std::string_view dados, std::string_view comentario_confiavel, bool legado = false) const {
        std::array<unsigned char, crypto_sign_BYTES> assinatura{};
        if (legado) {
            crypto_sign_detached(assinatura.data(), nullptr, reinterpret_cast<const unsigned char*>(dados.data()),
                                 dados.size(), secreta_.data());
        } else {
            std::array<unsigned char, crypto_generichash_BYTES_MAX> resumo{};
            crypto_generichash(resumo.data(), resumo.size(), reinterpret_cast<const unsigned char*>(dados.data()),
                               dados.size(), nullptr, 0);
            crypto_sign_detached(assinatura.data(), nullptr, resumo.data(), resumo.size(), secreta_.data());
        }
        const std::string global_assinado = bytes(assinatura) + std::string(comentario_confiavel);
        std::array<unsigned char, crypto_sign_BYTES> global{};
        crypto_sign_detached(global.data(), nullptr, reinterpret_cast<const unsigned char*>(global_assinado.data()),
                             global_assinado.size(), secreta_.data());
        return "untrusted comment: assinatura de teste\n" +
               base64((legado ? "Ed" : "ED") + bytes(id_) + bytes(assinatura)) + "\ntrusted comment: " +
               std::string(comentario_confiavel) + "\n" + base64(bytes(global)) + "\n";
    }

private:
    template <std::size_t N>
    static std::string bytes(const std::array<unsigned char, N>& a) {
        return std::string(reinterpret_cast<const char*>(a.data()), a.size());
    }

    std::array<unsigned char, 8> id_{};
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> publica_{};
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secreta_{};
};

}  // namespace miru::atualizacao::teste_minisign
