#include "casca/ajustes_dos_numeros.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "comum/log.h"
#include "plataforma/arquivo_atomico.h"

namespace miru::casca {

bool silenciado(const AjustesDoNumero& ajustes, std::int64_t agora) {
    return ajustes.silencio_ate && *ajustes.silencio_ate > agora;
}

int zoom_com_passo(int zoom, int passos) {
    return std::clamp(zoom + passos * kPassoDoZoom, kZoomMinimo, kZoomMaximo);
}

namespace {
constexpr const char* kArquivo = "ajustes-dos-numeros.json";

// A file edited by hand or cut short loses only what does not read.
AjustesDoNumero ler(const nlohmann::json& j) {
    AjustesDoNumero a;
    if (auto c = j.find("cor"); c != j.end() && c->is_number_integer()) {
        const auto v = c->get<std::int64_t>();
        if (v >= 0 && v < kCores) a.cor = static_cast<int>(v);
    }
    if (auto z = j.find("zoom"); z != j.end() && z->is_number_integer()) {
        const auto v = z->get<std::int64_t>();
        if (v >= kZoomMinimo && v <= kZoomMaximo) a.zoom = static_cast<int>(v);
    }
    if (auto s = j.find("silencioAte"); s != j.end()) {
        if (s->is_string() && s->get_ref<const std::string&>() == "sempre") a.silencio_ate = kSilencioSemFim;
        else if (s->is_number_integer()) a.silencio_ate = s->get<std::int64_t>();
    }
    return a;
}

nlohmann::json escrever(const AjustesDoNumero& a) {
    nlohmann::json j = nlohmann::json::object();
    if (a.cor) j["cor"] = *a.cor;
    if (a.zoom != kZoomNormal) j["zoom"] = a.zoom;
    if (a.silencio_ate) {
        if (*a.silencio_ate == kSilencioSemFim) j["silencioAte"] = "sempre";
        else j["silencioAte"] = *a.silencio_ate;
    }
    return j;
}
}  // namespace

AjustesDosNumeros::AjustesDosNumeros(std::optional<std::filesystem::path> pasta_de_dados) {
    if (!pasta_de_dados) return;
    arquivo_ = *pasta_de_dados / kArquivo;
    std::ifstream entrada(*arquivo_, std::ios::binary);
    if (!entrada) return;
    std::stringstream texto;
    texto << entrada.rdbuf();
    const auto todos = nlohmann::json::parse(texto.str(), nullptr, false);
    if (!todos.is_object()) {
        registrar("[miru][casca] ajustes dos numeros ilegiveis em " + arquivo_->string() + "; comecam do zero");
        return;
    }
    for (const auto& [conta, ajustes] : todos.items())
        if (ajustes.is_object()) numeros_[conta] = ler(ajustes);
}

AjustesDoNumero AjustesDosNumeros::de(const std::string& conta) const {
    auto it = numeros_.find(conta);
    return it == numeros_.end() ? AjustesDoNumero{} : it->second;
}

void AjustesDosNumeros::definir(const std::string& conta, const AjustesDoNumero& ajustes) {
    if (numeros_.contains(conta) && numeros_[conta] == ajustes) return;
    numeros_[conta] = ajustes;
    gravar();
}

void AjustesDosNumeros::esquecer(const std::string& conta) {
    if (numeros_.erase(conta) > 0) gravar();
}

void AjustesDosNumeros::gravar() const {
    if (!arquivo_) return;
    nlohmann::json todos = nlohmann::json::object();
    for (const auto& [conta, ajustes] : numeros_) todos[conta] = escrever(ajustes);
    if (auto feito = plataforma::escrever_atomico(*arquivo_, todos.dump()); !feito)
        registrar("[miru][casca] ajustes dos numeros nao gravados: " + feito.erro());
}

}  // namespace miru::casca
