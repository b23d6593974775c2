// A view's life: creation through the factory, what is kept until its controller is ready, and
// the seam's show, hide, focus, position and close over ICoreWebView2Controller.
#include <algorithm>
#include <cmath>

#include "comum/log.h"
#include "plataforma/ponte_do_app.h"
#include "plataforma/win32/webview2_views.h"

namespace miru::plataforma::win32 {

ViewsWebView2::ViewsWebView2(Plataforma& plataforma, std::unique_ptr<FabricaDeWebView2> fabrica,
                             std::filesystem::path pasta_do_app, std::function<double(HWND)> escala)
    : plataforma_(plataforma), fabrica_(std::move(fabrica)), pasta_do_app_(std::move(pasta_do_app)),
      escala_(std::move(escala)) {}

// Factory callbacks may still be pending, and each holds a copy of viva_; clearing it tells them
// that this object is gone.
ViewsWebView2::~ViewsWebView2() {
    *viva_ = false;
    // fechar() calls back into view_fechada, which erases from views_. Moving the map out first
    // keeps that erase away from the map being walked.
    auto views = std::move(views_);
    for (auto& [_, registro] : views) registro.view->fechar();
}

Resultado<std::shared_ptr<Webview>> ViewsWebView2::criar(HWND pai, const OpcoesWebview& opcoes) {
    // Labels are unique in the application: no account can shadow the app's own webviews.
    if (views_.contains(opcoes.rotulo))
        return erro("webview ja existe: " + opcoes.rotulo);
    const bool do_app = opcoes.url.starts_with(std::string(Plataforma::kOrigemDoApp) + "/");
    auto view = std::make_shared<WebviewWebView2>(*this, opcoes, do_app);
    views_[opcoes.rotulo] = {view, pai};
    view->criar_recipiente(pai);
    pedir_controlador(view);
    return std::shared_ptr<Webview>(view);
}

void ViewsWebView2::pedir_controlador(const std::shared_ptr<WebviewWebView2>& view) {
    const OpcoesWebview& opcoes = view->opcoes();
    PedidoDeAmbiente pedido;
    if (view->do_app()) {
        // The app's views share one profile, where their local storage persists.
        pedido.pasta_de_dados = pasta_do_app_ / "webview2";
        pedido.esquema_do_app = true;
    } else {
        pedido.pasta_de_dados = opcoes.pasta_de_perfil.value_or(pasta_do_app_ / "outras");
        pedido.argumentos_do_navegador = opcoes.argumentos_do_navegador;
        // WebView2 checks spelling in its environment's language: "pt_BR" is "pt-BR" there.
        if (opcoes.politica && !opcoes.politica->idiomas_da_ortografia.empty()) {
            pedido.idioma = opcoes.politica->idiomas_da_ortografia.front();
            std::replace(pedido.idioma.begin(), pedido.idioma.end(), '_', '-');
        }
    }
    view->pasta_de_dados_ = pedido.pasta_de_dados;
    std::weak_ptr<WebviewWebView2> fraca = view;
    fabrica_->criar(pedido, view->recipiente() ? view->recipiente() : pai_de(opcoes.rotulo),
                    [fraca, viva = viva_](HRESULT hr, ComPtr<ICoreWebView2Environment> ambiente,
                                          ComPtr<ICoreWebView2Controller> controlador) {
                        auto view = fraca.lock();
                        if (!*viva || !view) {
                            if (controlador) controlador->Close();
                            return;
                        }
                        view->ao_ficar_pronta(hr, std::move(ambiente), std::move(controlador));
                    });
}

std::shared_ptr<Webview> ViewsWebView2::webview(const std::string& rotulo) const {
    auto it = views_.find(rotulo);
    return it == views_.end() ? nullptr : it->second.view;
}

void ViewsWebView2::view_fechada(const std::string& rotulo) {
    if (auto it = views_.find(rotulo); it != views_.end()) {
        if (auto f = focada_.find(it->second.pai); f != focada_.end() && f->second == rotulo) focada_.erase(f);
        views_.erase(it);
    }
}

void ViewsWebView2::janela_destruida(HWND pai) {
    std::vector<std::shared_ptr<WebviewWebView2>> delas;
    for (auto& [_, registro] : views_)
        if (registro.pai == pai) delas.push_back(registro.view);
    for (auto& view : delas) view->fechar();
    focada_.erase(pai);
}

void ViewsWebView2::janela_mudou_de_escala(HWND pai) {
    for (auto& [_, registro] : views_)
        if (registro.pai == pai) {
            registro.view->aplicar_retangulo();
            registro.view->empilhar();
        }
}

void ViewsWebView2::janela_movida(HWND pai) {
    for (auto& [_, registro] : views_)
        if (registro.pai == pai) {
            registro.view->avisar_posicao_da_janela();
            registro.view->empilhar();
        }
}

void ViewsWebView2::view_focada(const WebviewWebView2& view) {
    if (auto it = views_.find(view.rotulo()); it != views_.end() && it->second.view.get() == &view)
        focada_[it->second.pai] = view.rotulo();
}

bool ViewsWebView2::tem_o_foco(const WebviewWebView2& view) const {
    auto it = views_.find(view.rotulo());
    if (it == views_.end()) return false;
    auto f = focada_.find(it->second.pai);
    return f != focada_.end() && f->second == view.rotulo();
}

bool ViewsWebView2::dar_o_foco(HWND pai) {
    if (auto f = focada_.find(pai); f != focada_.end())
        if (auto it = views_.find(f->second); it != views_.end() && it->second.view->tomar_o_foco()) return true;
    // Otherwise the window's own page (the shell's interface, the login page).
    for (auto& [_, registro] : views_)
        if (registro.pai == pai && registro.view->opcoes().segue_a_janela && registro.view->tomar_o_foco()) return true;
    return false;
}

bool ViewsWebView2::liberar_depois_da_saida(ComPtr<ICoreWebView2Environment> ambiente, std::function<void()> liberado) {
    ComPtr<ICoreWebView2Environment5> ambiente5;
    if (!ambiente || FAILED(ambiente.As(&ambiente5))) return false;
    const std::uint64_t id = proxima_saida_++;
    EventRegistrationToken token{};
    const HRESULT hr = ambiente5->add_BrowserProcessExited(
        manipulador<ICoreWebView2BrowserProcessExitedEventHandler>(
            [this, viva = viva_, id](ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*) -> HRESULT {
                if (!*viva) return S_OK;
                auto it = saidas_.find(id);
                if (it == saidas_.end()) return S_OK;
                auto espera = std::move(it->second);
                saidas_.erase(it);
                espera.ambiente->remove_BrowserProcessExited(espera.token);
                espera.liberado();
                return S_OK;
            })
            .Get(),
        &token);
    if (FAILED(hr)) return false;
    // Held until the event: an environment nobody holds would take its handler with it.
    saidas_[id] = {ambiente5, token, std::move(liberado)};
    return true;
}

// Walking views_ directly works here, as posicionar does not change the map. The new rectangle
// replaces any earlier one, at origin 0, 0.
void ViewsWebView2::janela_redimensionada(HWND pai, double largura, double altura) {
    for (auto& [_, registro] : views_)
        if (registro.pai == pai && registro.view->opcoes().segue_a_janela)
            registro.view->posicionar({0, 0, largura, altura});
}

// Null once the view is closed, since its entry is gone by then.
HWND ViewsWebView2::pai_de(const std::string& rotulo) const {
    auto it = views_.find(rotulo);
    return it == views_.end() ? nullptr : it->second.pai;
}

// retangulo_ is read from the opcoes_ member, not from the moved parameter; this relies on opcoes_
// being declared before it.
WebviewWebView2::WebviewWebView2(ViewsWebView2& dona, OpcoesWebview opcoes, bool do_app)
    : dona_(dona), opcoes_(std::move(opcoes)), do_app_(do_app), retangulo_(opcoes_.retangulo) {}

namespace {

constexpr const wchar_t* kClasseDoRecipiente = L"MIRU.Cliente.Recipiente";

const wchar_t* classe_do_recipiente() {
    static const bool registrada = [] {
        WNDCLASSEXW classe{};
        classe.cbSize = sizeof classe;
        classe.lpfnWndProc = DefWindowProcW;
        classe.hInstance = GetModuleHandleW(nullptr);
        classe.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // No background: the view paints all of it, and an erase would flash before it does.
        classe.lpszClassName = kClasseDoRecipiente;
        return RegisterClassExW(&classe) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registrada ? kClasseDoRecipiente : nullptr;
}

}  // namespace

void WebviewWebView2::criar_recipiente(HWND pai) {
    if (!IsWindow(pai) || !classe_do_recipiente()) return;
    recipiente_ = CreateWindowExW(0, kClasseDoRecipiente, L"", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0,
                                  0, pai, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (recipiente_ == nullptr)
        registrar("[miru] sem janela propria para a webview " + opcoes_.rotulo + ": " +
                  mensagem_do_sistema(GetLastError()));
    aplicar_retangulo();
    aplicar_visibilidade();
}

void WebviewWebView2::empilhar() {
    if (!recipiente_ || !IsWindow(recipiente_)) return;
    // The window's own page under everything; an account's view over it, the conversation area.
    SetWindowPos(recipiente_, opcoes_.segue_a_janela ? HWND_BOTTOM : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void WebviewWebView2::ao_ficar_pronta(HRESULT hr, ComPtr<ICoreWebView2Environment> ambiente,
                                      ComPtr<ICoreWebView2Controller> controlador) {
    if (fechada_) {
        // Closed before it was there: closed now, its profile freed as for any other close.
        ambiente_ = std::move(ambiente);
        controlador_ = std::move(controlador);
        fechar_controlador();
        ambiente_.Reset();
        return;
    }
    if (SUCCEEDED(hr) && controlador) hr = controlador->get_CoreWebView2(&webview_);
    if (FAILED(hr) || !controlador || !webview_) {
        registrar("[miru] WebView2 nao criou a webview " + opcoes_.rotulo + " (" +
                  texto_do_hresult(FAILED(hr) ? hr : E_POINTER) + ")");
        webview_.Reset();
        if (controlador) controlador->Close();
        return;
    }
    ambiente_ = std::move(ambiente);
    controlador_ = std::move(controlador);
    controlador_visivel_.reset();
    aplicar_ajustes();
    ligar_eventos();
    ligar_escala();
    if (do_app_) {
        if (auto ponte = script_da_ponte_do_app("webview2", opcoes_.rotulo)) registrar_script(*ponte);
        else registrar("[miru] falha ao injetar a ponte do app em " + opcoes_.rotulo + ": " + ponte.erro());
    }
    for (const auto& script : scripts_pendentes_) registrar_script(script);
    scripts_pendentes_.clear();
    aplicar_retangulo();
    aplicar_visibilidade();
    aplicar_zoom_e_som();
    ligar_foco();
    ligar_teclado();
    // The keyboard: asked for before the controller came, or the window holds it itself (a login
    // window that has just opened) and this is where it goes on to.
    HWND pai = dona_.pai_de(opcoes_.rotulo);
    if (foco_pedido_) tomar_o_foco();
    else if (pai && GetFocus() == pai) dona_.dar_o_foco(pai);
    agendar_navegacao();
}

void WebviewWebView2::ligar_foco() {
    std::weak_ptr<WebviewWebView2> fraca = weak_from_this();
    EventRegistrationToken token{};
    // A click into the page gives it the keyboard too: the window's memory of where it was.
    const HRESULT hr = controlador_->add_GotFocus(
        manipulador<ICoreWebView2FocusChangedEventHandler>([fraca](ICoreWebView2Controller*, IUnknown*) -> HRESULT {
            if (auto view = fraca.lock(); view && !view->fechada_) view->dona_.view_focada(*view);
            return S_OK;
        }).Get(),
        &token);
    if (FAILED(hr)) registrar("[miru] falha ao ligar GotFocus em " + opcoes_.rotulo + ": " + texto_do_hresult(hr));
}

// Counts the script before asking WebView2, so the count already includes it whenever the
// completion runs.
void WebviewWebView2::registrar_script(const std::string& script) {
    ++scripts_a_confirmar_;
    std::weak_ptr<WebviewWebView2> fraca = weak_from_this();
    const std::string rotulo = opcoes_.rotulo;
    const bool do_app = do_app_;
    HRESULT hr = webview_->AddScriptToExecuteOnDocumentCreated(
        largo(script).c_str(),
        manipulador<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
            [fraca, rotulo, do_app](HRESULT resultado, LPCWSTR) -> HRESULT {
                // A failed script is logged but still counted as finished below; otherwise the
                // view would wait for it and not load.
                if (FAILED(resultado))
                    registrar(std::string(do_app ? "[miru] falha ao injetar a ponte do app em " + rotulo + ":"
                                                 : "[miru] falha ao injetar o wa-js:") +
                              " " + texto_do_hresult(resultado));
                if (auto view = fraca.lock()) {
                    --view->scripts_a_confirmar_;
                    view->agendar_navegacao();
                }
                return S_OK;
            })
            .Get());
    // The request itself was refused, so no completion is expected to lower the count and it is
    // taken back here.
    if (FAILED(hr)) {
        --scripts_a_confirmar_;
        registrar(std::string(do_app_ ? "[miru] falha ao injetar a ponte do app em " + rotulo + ":"
                                      : "[miru] falha ao injetar o wa-js:") +
                  " " + texto_do_hresult(hr));
    }
}

// The first address is loaded once every document-start script asked for so far is registered,
// and after the UI work queued meanwhile (the account's wiring, queued right after its creation),
// so the first document already carries the scripts.
void WebviewWebView2::agendar_navegacao() {
    if (navegou_ || fechada_ || !webview_ || scripts_a_confirmar_ > 0) return;
    std::weak_ptr<WebviewWebView2> fraca = weak_from_this();
    const bool aceita = dona_.plataforma().no_fio_da_ui([fraca] {
        auto view = fraca.lock();
        if (!view || view->navegou_ || view->fechada_ || view->scripts_a_confirmar_ > 0) return;
        view->navegou_ = true;
        const std::string endereco = view->endereco_de_volta_.empty() ? view->opcoes_.url : view->endereco_de_volta_;
        const HRESULT hr = view->webview_->Navigate(largo(endereco).c_str());
        if (FAILED(hr))
            registrar("[miru] WebView2 nao abriu " + endereco + " (" + texto_do_hresult(hr) + ")");
    });
    (void)aceita;  // a loop that takes no more work is ending: nothing to load
}

Resultado<void> WebviewWebView2::adicionar_script_de_inicio(const std::string& script) {
    if (fechada_) return erro("webview fechada");
    scripts_da_pagina_.push_back(script);
    if (!webview_) {
        scripts_pendentes_.push_back(script);
        return sucesso();
    }
    registrar_script(script);
    return sucesso();
}

// ExecuteScript has no arguments of its own: the call goes as one script.
void WebviewWebView2::chamar(const ChamadaNaPagina& chamada) { executar_script(como_script(chamada)); }

void WebviewWebView2::executar_script(const std::string& script) {
    // Before its first document a view has no page to run in: the script is dropped, as any
    // script sent to a page that is not loaded is.
    if (fechada_ || !webview_) return;
    webview_->ExecuteScript(largo(script).c_str(),
                            manipulador<ICoreWebView2ExecuteScriptCompletedHandler>(
                                [](HRESULT, LPCWSTR) -> HRESULT { return S_OK; })
                                .Get());
}

// May be called before the controller arrives, since the message handler reads this member at each
// message. A second call replaces the first handler.
Resultado<void> WebviewWebView2::ao_receber_mensagem(std::function<void(const std::string&)> tratador) {
    if (fechada_) return erro("webview fechada");
    ao_receber_ = std::move(tratador);
    return sucesso();
}

Resultado<void> WebviewWebView2::ao_receber_mensagem_da_pagina(std::function<void(const MensagemDaPagina&)> t) {
    if (fechada_) return erro("webview fechada");
    ao_receber_da_pagina_ = std::move(t);
    return sucesso();
}

std::string WebviewWebView2::endereco_atual() const {
    if (!webview_) return {};
    LPWSTR fonte = nullptr;
    if (FAILED(webview_->get_Source(&fonte))) return {};
    return tomar_texto(fonte);
}

void WebviewWebView2::postar_json(const std::string& texto) {
    if (fechada_ || !webview_) return;
    webview_->PostWebMessageAsJson(largo(texto).c_str());
}

void WebviewWebView2::mostrar() {
    mostrada_ = true;
    aplicar_visibilidade();
}

void WebviewWebView2::esconder() {
    const bool tinha_o_foco = pode_ter_o_foco() && dona_.tem_o_foco(*this);
    mostrada_ = false;
    foco_pedido_ = false;
    aplicar_visibilidade();
    // What the seller types next goes to what is seen (the shell's page), not to a hidden view.
    if (tinha_o_foco) dona_.dar_o_foco(dona_.pai_de(opcoes_.rotulo));
}

// Sizes are in logical pixels, before scaling: 800 by 0.5 counts as empty and hides the view.
// mostrada_ keeps the layout's choice, so the view returns when the rectangle grows again.
bool WebviewWebView2::visivel() const {
    // An empty rectangle hides the view whatever the layout chose.
    return mostrada_ && retangulo_.largura >= 1 && retangulo_.altura >= 1;
}

void WebviewWebView2::focar() {
    // Before its controller the view takes the keyboard once it is there (and still shown).
    if (!controlador_) {
        foco_pedido_ = mostrada_ && !fechada_;
        return;
    }
    tomar_o_foco();
}

bool WebviewWebView2::tomar_o_foco() {
    // A hidden view never takes the keyboard: what the seller types stays where it is seen.
    if (fechada_ || !pode_ter_o_foco()) return false;
    foco_pedido_ = false;
    dona_.view_focada(*this);
    controlador_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    return true;
}

void WebviewWebView2::posicionar(const Retangulo& r) {
    const bool tinha_o_foco = pode_ter_o_foco() && dona_.tem_o_foco(*this);
    retangulo_ = r;
    aplicar_retangulo();
    aplicar_visibilidade();
    if (tinha_o_foco && !pode_ter_o_foco()) dona_.dar_o_foco(dona_.pai_de(opcoes_.rotulo));
}

void WebviewWebView2::avisar_posicao_da_janela() {
    if (controlador_) controlador_->NotifyParentWindowPositionChanged();
}

double WebviewWebView2::escala() const {
    // A view that fills the window follows the window's own size, in its DPI. The others are placed
    // in the shell page's CSS pixels, which the runtime draws at the monitor's scale times the
    // seller's text size: its RasterizationScale.
    if (!opcoes_.segue_a_janela) {
        ComPtr<ICoreWebView2Controller3> controlador3;
        double e = 0;
        if (controlador_ && SUCCEEDED(controlador_.As(&controlador3)) &&
            SUCCEEDED(controlador3->get_RasterizationScale(&e)) && e > 0)
            return e;
    }
    return dona_.escala_de(dona_.pai_de(opcoes_.rotulo));
}

void WebviewWebView2::ligar_escala() {
    ComPtr<ICoreWebView2Controller3> controlador3;
    if (opcoes_.segue_a_janela || FAILED(controlador_.As(&controlador3))) return;
    std::weak_ptr<WebviewWebView2> fraca = weak_from_this();
    EventRegistrationToken token{};
    const HRESULT hr = controlador3->add_RasterizationScaleChanged(
        manipulador<ICoreWebView2RasterizationScaleChangedEventHandler>(
            [fraca](ICoreWebView2Controller*, IUnknown*) -> HRESULT {
                if (auto view = fraca.lock(); view && !view->fechada_) view->aplicar_retangulo();
                return S_OK;
            })
            .Get(),
        &token);
    if (FAILED(hr))
        registrar("[miru] falha ao ligar RasterizationScaleChanged em " + opcoes_.rotulo + ": " + texto_do_hresult(hr));
}

void WebviewWebView2::aplicar_retangulo() {
    // Logical pixels to the window's device pixels.
    const double e = escala();
    auto px = [e](double v) { return static_cast<LONG>(std::lround(std::max(0.0, v) * e)); };
    RECT limites{px(retangulo_.x), px(retangulo_.y), px(retangulo_.x) + px(retangulo_.largura),
                 px(retangulo_.y) + px(retangulo_.altura)};
    if (recipiente_) {
        // The container is where the view is; the controller fills it.
        SetWindowPos(recipiente_, nullptr, limites.left, limites.top, limites.right - limites.left,
                     limites.bottom - limites.top, SWP_NOZORDER | SWP_NOACTIVATE);
        limites = {0, 0, limites.right - limites.left, limites.bottom - limites.top};
    }
    if (controlador_) controlador_->put_Bounds(limites);
}

void WebviewWebView2::aplicar_visibilidade() {
    const bool ver = visivel();
    if (recipiente_) ShowWindow(recipiente_, ver ? SW_SHOWNA : SW_HIDE);
    if (ver) empilhar();
    if (!controlador_) return;
    const bool mudou = controlador_visivel_ != ver;
    controlador_->put_IsVisible(ver ? TRUE : FALSE);
    controlador_visivel_ = ver;
    // A view made visible may keep showing the frame it had when hidden (or nothing) until
    // something repaints it.
    if (ver && mudou && recipiente_) RedrawWindow(recipiente_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void WebviewWebView2::ao_liberar_perfil(std::function<void()> liberado) {
    ao_liberar_perfil_ = std::move(liberado);
    if (fechada_) fechar_controlador();
}

void WebviewWebView2::fechar_controlador() {
    if (!ao_liberar_perfil_) {
        if (controlador_) controlador_->Close();
        return;
    }
    auto liberado = std::exchange(ao_liberar_perfil_, nullptr);
    // The profile is about to go: a later view of this folder must not get this environment,
    // whose browser is on its way out.
    dona_.fabrica().esquecer_ambiente(pasta_de_dados_);
    // The browser process keeps the folder's files open for a while after the last controller
    // closed; the runtime says when it is gone.
    if (!controlador_ || !dona_.liberar_depois_da_saida(ambiente_, liberado)) {
        if (!dona_.plataforma().no_fio_da_ui(liberado)) liberado();
    }
    if (controlador_) controlador_->Close();
}

void WebviewWebView2::fechar() {
    if (fechada_) return;
    fechada_ = true;
    auto guarda = shared_from_this();  // the registry may hold the last reference
    parar_de_sondar();
    fechar_controlador();
    controlador_.Reset();
    webview_.Reset();
    ambiente_.Reset();
    if (recipiente_ && IsWindow(recipiente_)) DestroyWindow(recipiente_);
    recipiente_ = nullptr;
    ao_receber_ = nullptr;
    ao_receber_da_pagina_ = nullptr;
    ao_autenticar_ = nullptr;
    ao_mudar_titulo_ = nullptr;
    dona_.view_fechada(opcoes_.rotulo);
}

}  // namespace miru::plataforma::win32

namespace miru::plataforma::win32 {

void WebviewWebView2::ligar_eventos() {
    ligar_mensagens();
    ligar_documentos();
    ligar_autenticacao();
    if (do_app_) ligar_esquema();
    ligar_politica();
    ligar_processo();
    ligar_titulo();
}

}  // namespace miru::plataforma::win32
