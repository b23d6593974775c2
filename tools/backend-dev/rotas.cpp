/*
 * Keeps a table of routes and hands each request to the handler whose pattern fits it best.
 * Patterns are split into segments when added, and the request path is split the same way when it
 * arrives. Each route is then scored by its literal segments, and the highest score with the right
 * method wins. The values captured by that pattern are stored in the request before its handler
 * runs. If the path fits only under other methods the answer is 405 with those methods, otherwise
 * not found.
 */
#include "backend-dev/rotas.h"

#include <map>
#include <optional>

#include "backend-dev/erros.h"

namespace miru::simulador {

namespace {

// "/a/b" gives "a" and "b", while "/a/" gives "a" and an empty segment, so a trailing slash makes
// a different path.
std::vector<std::string> segmentar(const std::string& caminho) {
    std::vector<std::string> segmentos;
    std::size_t inicio = caminho.starts_with('/') ? 1 : 0;
    while (inicio <= caminho.size()) {
        auto fim = caminho.find('/', inicio);
        if (fim == std::string::npos) fim = caminho.size();
        segmentos.push_back(caminho.substr(inicio, fim - inicio));
        inicio = fim + 1;
    }
    return segmentos;
}

// A bare "{}" has no name to store a value under, so it counts as literal text.
bool variavel(const std::string& segmento) {
    return segmento.size() > 2 && segmento.front() == '{' && segmento.back() == '}';
}

// How well a pattern fits: nullopt when it does not; otherwise the count of literal segments
// (more literals = more specific).
std::optional<int> encaixar(const std::vector<std::string>& padrao, const std::string& caminho,
                            const std::vector<std::string>& segmentos,
                            std::map<std::string, std::string>& parametros) {
    int literais = 0;
    for (std::size_t i = 0; i < padrao.size(); ++i) {
        if (padrao[i] == "*" && i + 1 == padrao.size()) {
            // The rest of the encoded path, from this segment on.
            std::size_t posicao = 0;
            // Moves from the leading slash to the one before segment i. For "/whatsapp/js/a.js"
            // and i = 1 it stops at position 9, and the parameter becomes "js/a.js", still
            // encoded.
            for (std::size_t k = 0; k < i; ++k) posicao = caminho.find('/', posicao + 1);
            parametros["*"] = i < segmentos.size() ? caminho.substr(posicao + 1) : "";
            return literais;
        }
        if (i >= segmentos.size()) return std::nullopt;
        if (variavel(padrao[i])) {
            auto decodificado = decodificar_url(segmentos[i], false);
            // An empty value does not match, so "/v1/usuarios/" never reaches a handler with an
            // empty id.
            if (!decodificado || decodificado->empty()) return std::nullopt;
            parametros[padrao[i].substr(1, padrao[i].size() - 2)] = *decodificado;
        } else if (padrao[i] == segmentos[i]) {
            ++literais;
        } else {
            return std::nullopt;
        }
    }
    // The loop ends with the pattern, so a path with segments left over is refused here:
    // "/v1/optout" does not fit "/v1/optout/verificar".
    if (padrao.size() != segmentos.size()) return std::nullopt;
    return literais;
}

}  // namespace

void TabelaDeRotas::adicionar(std::string metodo, std::string padrao, Manipulador fazer) {
    rotas_.push_back({std::move(metodo), segmentar(padrao), std::move(fazer)});
}

Resposta TabelaDeRotas::atender(Pedido& pedido) const {
    const auto segmentos = segmentar(pedido.caminho);
    // HEAD is looked up among the GET routes; pedido.metodo itself stays unchanged for the
    // handler.
    const std::string metodo = pedido.metodo == "HEAD" ? "GET" : pedido.metodo;
    const Rota* melhor = nullptr;
    int melhor_nota = -1;
    std::map<std::string, std::string> melhores_parametros;
    std::string permitidos;
    for (const auto& rota : rotas_) {
        // A new map for each route, because encaixar may store some values before it finds that
        // the pattern does not fit.
        std::map<std::string, std::string> parametros;
        auto nota = encaixar(rota.segmentos, pedido.caminho, segmentos, parametros);
        if (!nota) continue;
        if (rota.metodo != metodo) {
            if (permitidos.find(rota.metodo) == std::string::npos)
                permitidos += (permitidos.empty() ? "" : ", ") + rota.metodo;
            continue;
        }
        // The strict comparison lets the route added first win a tie, and starting from -1 lets a
        // pattern with no literals still be chosen. For "/a/b", the pattern "/a/b" scores 2 and
        // beats "/a/{x}" with 1.
        if (*nota > melhor_nota) {
            melhor = &rota;
            melhor_nota = *nota;
            melhores_parametros = std::move(parametros);
        }
    }
    if (melhor) {
        pedido.parametros = std::move(melhores_parametros);
        return melhor->fazer(pedido);
    }
    // A GET to "/v1/optout/verificar" fits the POST route and, through {id}, the DELETE one, so
    // Allow lists both.
    if (!permitidos.empty())
        return problema(405, "METODO_NAO_PERMITIDO", "Método não aceito neste endereço")
            .com_cabecalho("Allow", permitidos);
    return nao_encontrado();
}

}  // namespace miru::simulador
