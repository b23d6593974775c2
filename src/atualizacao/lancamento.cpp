/*
 * Parses the update manifest and picks from it the address and signature for one target.
 * ler_lancamento validates the version and keeps the whole parsed document, so pacote_para can
 * look up a target later without parsing again.
 */
#include "atualizacao/lancamento.h"

namespace miru::atualizacao {

using json = nlohmann::json;

std::string alvo_da_compilacao() { return std::string(kSistema) + "-" + std::string(kArquitetura); }

Resultado<Lancamento> ler_lancamento(std::string_view texto) {
    Lancamento l;
    // With exceptions off, broken JSON comes back as a discarded value, which the next test
    // catches.
    l.documento = json::parse(texto, nullptr, /*allow_exceptions=*/false);
    if (l.documento.is_discarded() || !l.documento.is_object())
        return erro("manifesto de atualizacao ilegivel: nao e um objeto JSON");
    const auto versao = l.documento.find("version");
    if (versao == l.documento.end() || !versao->is_string())
        return erro("manifesto de atualizacao ilegivel: sem `version`");
    l.versao_publicada = versao->get<std::string>();
    auto analisada = analisar_versao(l.versao_publicada);
    if (!analisada) return erro("manifesto de atualizacao ilegivel: " + analisada.erro());
    l.versao = std::move(*analisada);
    // An optional field of another type counts as absent and does not fail the manifest.
    if (auto n = l.documento.find("notes"); n != l.documento.end() && n->is_string()) l.notas = n->get<std::string>();
    if (auto d = l.documento.find("pub_date"); d != l.documento.end() && d->is_string()) l.data = d->get<std::string>();
    return l;
}

Resultado<Pacote> pacote_para(const Lancamento& lancamento, std::string_view alvo) {
    const json* origem = &lancamento.documento;
    if (auto plataformas = lancamento.documento.find("platforms");
        plataformas != lancamento.documento.end() && plataformas->is_object()) {
        // Once `platforms` is an object, only its entry counts: a target missing there is an error
        // even if a top-level `url` exists. A `platforms` of another type is ignored and the top
        // level is used.
        auto entrada = plataformas->find(std::string(alvo));
        if (entrada == plataformas->end() || !entrada->is_object())
            return erro("o manifesto de atualizacao nao tem pacote para " + std::string(alvo));
        origem = &*entrada;
    }
    Pacote pacote;
    const auto url = origem->find("url");
    if (url == origem->end() || !url->is_string())
        return erro("the `url` field was not set on the updater response");
    const auto assinatura = origem->find("signature");
    if (assinatura == origem->end() || !assinatura->is_string())
        return erro("the `signature` field was not set on the updater response");
    pacote.url = url->get<std::string>();
    pacote.assinatura = assinatura->get<std::string>();
    return pacote;
}

}  // namespace miru::atualizacao
