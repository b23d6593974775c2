// The client's factory: WebView2Loader.dll (shipped beside the executable) creates one browser
// environment per user data folder, with the browser arguments and, for the app's own views, the
// miru: scheme; each view then gets its controller from its environment.
#include <map>

#include "comum/log.h"
#include "plataforma/win32/webview2_views.h"

namespace miru::plataforma::win32 {

// One value serves both the version the environment options demand and the one named in the log
// when the runtime is too old, so the two always agree.
const wchar_t* const kVersaoDoSdkWebView2 = MIRU_VERSAO_DO_SDK_WEBVIEW2;

namespace {

using CriarAmbiente = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                              ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

// miru: is a secure scheme with an authority ("miru://app/…"), whose pages may fetch each other.
class RegistroDoEsquema final : public ObjetoCom<ICoreWebView2CustomSchemeRegistration> {
public:
    // COM strings belong to the caller, who frees them, so a fresh copy goes out on each call; a
    // null copy means the allocation failed.
    HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* nome) override {
        *nome = texto_para_com(L"miru");
        return *nome ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* v) override { *v = TRUE; return S_OK; }
    // The scheme's traits are fixed here: the setters report success and drop the value, so the
    // getters keep their answers.
    HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL) override { return S_OK; }
    // The array and the string inside it are separate COM allocations, and both pass to the
    // caller.
    HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* n, LPWSTR** origens) override {
        *origens = static_cast<LPWSTR*>(CoTaskMemAlloc(sizeof(LPWSTR)));
        if (*origens == nullptr) return E_OUTOFMEMORY;
        (*origens)[0] = texto_para_com(L"miru://app");
        *n = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32, LPCWSTR*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* v) override { *v = TRUE; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL) override { return S_OK; }
};

// What the runtime reads while it creates an environment. The second interface carries the custom
// schemes; without it the runtime would have no way to learn of miru:.
class OpcoesDoAmbiente final
    : public ObjetoCom<ICoreWebView2EnvironmentOptions, ICoreWebView2EnvironmentOptions4> {
public:
    // Absent browser arguments become an empty string, and without the scheme flag no registration
    // object exists.
    OpcoesDoAmbiente(std::optional<std::string> argumentos, bool esquema, const std::string& idioma)
        : argumentos_(largo(argumentos.value_or(""))), idioma_(largo(idioma)) {
        // Attach adopts the new object's reference without adding one; a plain assignment would
        // count it twice and leak it.
        if (esquema) esquema_.Attach(new RegistroDoEsquema());
    }
    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* v) override { return dar(argumentos_, v); }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR v) override { argumentos_ = v ? v : L""; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* v) override { return dar(idioma_, v); }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR v) override { idioma_ = v ? v : L""; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* v) override {
        // The runtime the SDK was made for: an older one refuses the environment (with
        // ERROR_PRODUCT_VERSION) instead of running interfaces it lacks.
        return dar(kVersaoDoSdkWebView2, v);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* v) override { *v = FALSE; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return S_OK; }
    // The outputs start as zero and null because having no scheme is a valid answer, returned with
    // S_OK.
    HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(UINT32* n, ICoreWebView2CustomSchemeRegistration*** r) override {
        *n = 0;
        *r = nullptr;
        if (!esquema_) return S_OK;
        *r = static_cast<ICoreWebView2CustomSchemeRegistration**>(CoTaskMemAlloc(sizeof(void*)));
        if (*r == nullptr) return E_OUTOFMEMORY;
        // The caller releases what it receives, so it gets a reference of its own beside the one
        // this object keeps.
        esquema_->AddRef();
        (*r)[0] = esquema_.Get();
        *n = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
        return S_OK;
    }

private:
    static HRESULT dar(std::wstring_view texto, LPWSTR* v) {
        *v = texto_para_com(texto);
        return *v ? S_OK : E_OUTOFMEMORY;
    }
    std::wstring argumentos_;
    std::wstring idioma_;
    ComPtr<ICoreWebView2CustomSchemeRegistration> esquema_;
};

// Keeps one environment per data folder. A folder's entry is absent, being created (no environment
// yet, views waiting) or ready; a failure takes it back to absent, so a later request tries again.
class FabricaDoCarregador final : public FabricaDeWebView2 {
public:
    void esquecer_ambiente(const std::filesystem::path& pasta) override {
        // One still being created keeps its waiting views; they close it with themselves.
        auto it = ambientes_.find(pasta.wstring());
        if (it != ambientes_.end() && it->second.pronto) ambientes_.erase(it);
    }

    // The callback may run before this returns, for instance when the loader is missing, so the
    // caller must be ready for it beforehand.
    void criar(const PedidoDeAmbiente& pedido, HWND pai, Pronto pronto) override {
        const std::wstring pasta = pedido.pasta_de_dados.wstring();
        auto& ambiente = ambientes_[pasta];
        if (ambiente.pronto) {
            criar_controlador(ambiente.pronto, pai, std::move(pronto));
            return;
        }
        // The request joins the list before the size is checked: with three requests during one
        // creation the sizes are 1, 2 and 3, and only the first goes on to start it.
        ambiente.esperando.push_back({pai, std::move(pronto)});
        if (ambiente.esperando.size() > 1) return;  // already being created

        HMODULE carregador = LoadLibraryW(L"WebView2Loader.dll");
        auto criar_ambiente = carregador ? reinterpret_cast<CriarAmbiente>(reinterpret_cast<void*>(
                                               GetProcAddress(carregador, "CreateCoreWebView2EnvironmentWithOptions")))
                                         : nullptr;
        // A missing DLL and a missing export both end here, with the same error code.
        if (criar_ambiente == nullptr) {
            falhar(pasta, HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
            return;
        }
        // The options come from the request that starts the creation; later ones for the same
        // folder share that environment, whatever arguments they carry.
        ComPtr<ICoreWebView2EnvironmentOptions> opcoes = opcoes_do_ambiente(pedido);
        // The null first argument selects the installed runtime instead of a fixed-version folder.
        const HRESULT hr = criar_ambiente(
            nullptr, pasta.c_str(), opcoes.Get(),
            manipulador<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                [this, pasta](HRESULT resultado, ICoreWebView2Environment* criado) -> HRESULT {
                    // Success without an environment becomes E_POINTER, so the waiting views never
                    // get a success code with nothing behind it.
                    if (FAILED(resultado) || criado == nullptr) {
                        falhar(pasta, FAILED(resultado) ? resultado : E_POINTER);
                        return S_OK;
                    }
                    auto& a = ambientes_[pasta];
                    a.pronto = criado;
                    auto esperando = std::move(a.esperando);
                    for (auto& e : esperando) criar_controlador(a.pronto, e.pai, std::move(e.pronto));
                    return S_OK;
                })
                .Get());
        // A call refused at once is reported here, since its completion handler will not bring the
        // result.
        if (FAILED(hr)) falhar(pasta, hr);
    }

private:
    struct Espera {
        HWND pai;
        Pronto pronto;
    };
    struct Ambiente {
        ComPtr<ICoreWebView2Environment> pronto;
        std::vector<Espera> esperando;
    };

    void falhar(const std::wstring& pasta, HRESULT hr) {
        if (hr == HRESULT_FROM_WIN32(ERROR_PRODUCT_VERSION))
            registrar("[miru] o WebView2 Runtime instalado e mais antigo que o " + estreito(kVersaoDoSdkWebView2) +
                      " exigido por este MIRU: atualize o Microsoft Edge WebView2 Runtime");
        // The list is taken out and the entry erased before any callback runs, so a callback that
        // asks for the same folder again starts a new creation.
        auto esperando = std::move(ambientes_[pasta].esperando);
        ambientes_.erase(pasta);
        for (auto& e : esperando) e.pronto(hr, nullptr, nullptr);
    }

    // The callback is shared because two paths may need it: the completion handler and the
    // immediate failure below. The handler also holds the environment, which therefore outlives
    // its map entry if the folder is forgotten meanwhile.
    static void criar_controlador(ComPtr<ICoreWebView2Environment> ambiente, HWND pai, Pronto pronto) {
        auto compartilhado = std::make_shared<Pronto>(std::move(pronto));
        const HRESULT hr = ambiente->CreateCoreWebView2Controller(
            pai, manipulador<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                     [ambiente, compartilhado](HRESULT resultado, ICoreWebView2Controller* controlador) -> HRESULT {
                         (*compartilhado)(resultado, ambiente, controlador);
                         return S_OK;
                     })
                     .Get());
        if (FAILED(hr)) (*compartilhado)(hr, nullptr, nullptr);
    }

    // Keyed by the path's exact text: two spellings of one folder count as two entries.
    std::map<std::wstring, Ambiente> ambientes_;
};

}  // namespace

// Each factory starts with an empty map, so views share environments only when they come from the
// same factory.
std::unique_ptr<FabricaDeWebView2> fabrica_do_carregador() { return std::make_unique<FabricaDoCarregador>(); }

ComPtr<ICoreWebView2EnvironmentOptions> opcoes_do_ambiente(const PedidoDeAmbiente& pedido) {
    ComPtr<ICoreWebView2EnvironmentOptions> opcoes;
    opcoes.Attach(new OpcoesDoAmbiente(pedido.argumentos_do_navegador, pedido.esquema_do_app, pedido.idioma));
    return opcoes;
}

}  // namespace miru::plataforma::win32
