// What a view may do besides showing its documents, as its policy (decided by the core) says:
// settings (developer tools, no host objects, no zoom of the app's own pages), navigation and new
// windows, downloads, permissions and the page's notifications.
#include <cstdint>

#include "comum/log.h"
#include "plataforma/win32/webview2_views.h"
#include "webview/origem.h"
#include "webview/politica.h"

namespace miru::plataforma::win32 {

namespace {

// Kinds without a case of their own become outra, which PermissionRequested still submits to the
// policy's permitir.
TipoDePermissao tipo_de(COREWEBVIEW2_PERMISSION_KIND tipo) {
    switch (tipo) {
        case COREWEBVIEW2_PERMISSION_KIND_MICROPHONE: return TipoDePermissao::microfone;
        case COREWEBVIEW2_PERMISSION_KIND_CAMERA: return TipoDePermissao::camera;
        case COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS: return TipoDePermissao::notificacoes;
        default: return TipoDePermissao::outra;
    }
}

// Cuts at the last separator of either kind: "C:\dados\nota.pdf" gives "nota.pdf", a bare name
// comes back unchanged, and a path ending in a separator gives an empty name.
std::string nome_do_arquivo(const std::string& caminho) {
    const auto barra = caminho.find_last_of("\\/");
    return barra == std::string::npos ? caminho : caminho.substr(barra + 1);
}

}  // namespace

void WebviewWebView2::aplicar_ajustes() {
    ComPtr<ICoreWebView2Settings> ajustes;
    if (SUCCEEDED(webview_->get_Settings(&ajustes)) && ajustes) {
        const auto& politica = opcoes_.politica;
        ajustes->put_AreDevToolsEnabled(politica && politica->ferramentas_de_desenvolvedor ? TRUE : FALSE);
        ajustes->put_AreHostObjectsAllowed(FALSE);
        ajustes->put_IsWebMessageEnabled(TRUE);
        // Ctrl+wheel and Ctrl+plus would scale the app's own page, and with it the area it
        // reports for the account views: the app's views keep their size (an account's page zooms).
        if (do_app_) ajustes->put_IsZoomControlEnabled(FALSE);
    }
    // Dropped files stay allowed (a chat takes them as attachments); a dropped link is a
    // navigation like any other, which the policy judges in NavigationStarting.
    conceder_notificacoes();
}

// The origins that may notify get it in the profile before their page asks: the page offers no
// "turn on notifications" banner when it finds it granted (runtime 1.0.1661+; an older one asks,
// and PermissionRequested answers).
void WebviewWebView2::conceder_notificacoes() {
    if (!opcoes_.politica || opcoes_.politica->origens_com_notificacoes.empty()) return;
    ComPtr<ICoreWebView2_13> webview13;
    ComPtr<ICoreWebView2Profile> perfil;
    ComPtr<ICoreWebView2Profile4> perfil4;
    if (FAILED(webview_.As(&webview13)) || FAILED(webview13->get_Profile(&perfil)) || !perfil ||
        FAILED(perfil.As(&perfil4)))
        return;
    for (const auto& origem : opcoes_.politica->origens_com_notificacoes) {
        const std::string rotulo = opcoes_.rotulo;
        const HRESULT hr = perfil4->SetPermissionState(
            COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, largo(origem).c_str(), COREWEBVIEW2_PERMISSION_STATE_ALLOW,
            manipulador<ICoreWebView2SetPermissionStateCompletedHandler>([rotulo, origem](HRESULT resultado) -> HRESULT {
                if (FAILED(resultado))
                    registrar("[miru] notificacoes de " + origem + " nao concedidas em " + rotulo + ": " +
                              texto_do_hresult(resultado));
                return S_OK;
            }).Get());
        if (FAILED(hr))
            registrar("[miru] notificacoes de " + origem + " nao concedidas em " + rotulo + ": " + texto_do_hresult(hr));
    }
}

namespace {

// The default browser is opened from the UI queue, never inside the runtime's event handler
// (the shell may pump messages and re-enter the view while it starts the browser).
void abrir_fora(Plataforma& plataforma, const std::string& endereco) {
    (void)plataforma.no_fio_da_ui([&plataforma, endereco] { plataforma.abrir_no_navegador(endereco); });
}

}  // namespace

// Decides without acting; the NavigationStarting and NewWindowRequested handlers carry out the
// answer. When the policy has a navegar function its answer is final and the same-origin rule
// below is not consulted.
DestinoDaNavegacao WebviewWebView2::destino(const std::string& endereco, bool nova_janela) const {
    const auto& politica = opcoes_.politica;
    if (politica && politica->navegar) return politica->navegar(PedidoDeNavegacao{endereco, nova_janela});
    // No policy: the view stays where its first address is, and opens nothing else.
    if (!nova_janela && webview::mesma_origem(endereco, opcoes_.url))
        return DestinoDaNavegacao::na_webview;
    // Without a policy a new window lands here even for the view's own origin, because the test
    // above requires nova_janela to be false.
    return DestinoDaNavegacao::recusada;
}

void WebviewWebView2::ligar_politica() {
    std::weak_ptr<WebviewWebView2> fraca = weak_from_this();
    EventRegistrationToken token{};
    auto falhou = [this](const char* evento, HRESULT hr) {
        if (FAILED(hr))
            registrar("[miru] falha ao ligar " + std::string(evento) + " em " + opcoes_.rotulo + ": " +
                      texto_do_hresult(hr));
    };

    falhou("NavigationStarting",
           webview_->add_NavigationStarting(
               manipulador<ICoreWebView2NavigationStartingEventHandler>(
                   [fraca](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
                       auto view = fraca.lock();
                       if (!view || args == nullptr) return S_OK;
                       LPWSTR uri = nullptr;
                       const std::string endereco = SUCCEEDED(args->get_Uri(&uri)) ? tomar_texto(uri) : "";
                       const auto d = view->destino(endereco, false);
                       if (d == DestinoDaNavegacao::na_webview) return S_OK;
                       args->put_Cancel(TRUE);
                       if (d == DestinoDaNavegacao::no_navegador) abrir_fora(view->dona_.plataforma(), endereco);
                       return S_OK;
                   })
                   .Get(),
               &token));

    // A frame of the page (an ad, another site) may load only web documents: never a scheme that
    // would hand an address to a program of the system.
    falhou("FrameNavigationStarting",
           webview_->add_FrameNavigationStarting(
               manipulador<ICoreWebView2NavigationStartingEventHandler>(
                   [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
                       if (args == nullptr) return S_OK;
                       LPWSTR uri = nullptr;
                       const std::string endereco = SUCCEEDED(args->get_Uri(&uri)) ? tomar_texto(uri) : "";
                       if (!webview::quadro_pode_carregar(endereco)) args->put_Cancel(TRUE);
                       return S_OK;
                   })
                   .Get(),
               &token));

    // Never WebView2's prompt to start the program of a scheme (mailto:, ms-settings:, a custom
    // one): cancelled; an address the policy sends to the seller's browser (mailto:) goes there.
    ComPtr<ICoreWebView2_18> webview18;
    if (SUCCEEDED(webview_.As(&webview18)))
        falhou("LaunchingExternalUriScheme",
               webview18->add_LaunchingExternalUriScheme(
                   manipulador<ICoreWebView2LaunchingExternalUriSchemeEventHandler>(
                       [fraca](ICoreWebView2*, ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) -> HRESULT {
                           if (args == nullptr) return S_OK;
                           args->put_Cancel(TRUE);
                           auto view = fraca.lock();
                           LPWSTR uri = nullptr;
                           const std::string endereco = SUCCEEDED(args->get_Uri(&uri)) ? tomar_texto(uri) : "";
                           if (view && view->destino(endereco, true) == DestinoDaNavegacao::no_navegador)
                               abrir_fora(view->dona_.plataforma(), endereco);
                           return S_OK;
                       })
                       .Get(),
                   &token));

    falhou("NewWindowRequested",
           webview_->add_NewWindowRequested(
               manipulador<ICoreWebView2NewWindowRequestedEventHandler>(
                   [fraca](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
                       auto view = fraca.lock();
                       if (args == nullptr) return S_OK;
                       // Never a window of ours: handled, with no new view given.
                       args->put_Handled(TRUE);
                       if (!view) return S_OK;
                       LPWSTR uri = nullptr;
                       const std::string endereco = SUCCEEDED(args->get_Uri(&uri)) ? tomar_texto(uri) : "";
                       if (view->destino(endereco, true) == DestinoDaNavegacao::no_navegador)
                           abrir_fora(view->dona_.plataforma(), endereco);
                       return S_OK;
                   })
                   .Get(),
               &token));

    falhou("PermissionRequested",
           webview_->add_PermissionRequested(
               manipulador<ICoreWebView2PermissionRequestedEventHandler>(
                   [fraca](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) -> HRESULT {
                       auto view = fraca.lock();
                       if (args == nullptr) return S_OK;
                       bool permitir = false;
                       if (view && view->opcoes_.politica) {
                           const auto& politica = *view->opcoes_.politica;
                           COREWEBVIEW2_PERMISSION_KIND tipo = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
                           args->get_PermissionKind(&tipo);
                           LPWSTR uri = nullptr;
                           PedidoDePermissao pedido{tipo_de(tipo), SUCCEEDED(args->get_Uri(&uri)) ? tomar_texto(uri) : ""};
                           if (pedido.tipo == TipoDePermissao::notificacoes) {
                               const auto origem = webview::origem_de(pedido.endereco);
                               for (const auto& o : politica.origens_com_notificacoes) permitir = permitir || (origem && o == *origem);
                           }
                           if (!permitir && (pedido.tipo != TipoDePermissao::microfone || politica.microfone))
                               permitir = politica.permitir && politica.permitir(pedido);
                       }
                       // Always an answer: WebView2's own prompt would ask the seller about a page's request.
                       args->put_State(permitir ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY);
                       return S_OK;
                   })
                   .Get(),
               &token));

    ComPtr<ICoreWebView2_4> webview4;
    HRESULT hr = webview_.As(&webview4);
    if (SUCCEEDED(hr))
        hr = webview4->add_DownloadStarting(
            manipulador<ICoreWebView2DownloadStartingEventHandler>(
                [fraca](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) -> HRESULT {
                    if (args == nullptr) return S_OK;
                    auto view = fraca.lock();
                    args->put_Handled(TRUE);  // no download bubble of WebView2's own
                    const auto* politica = view && view->opcoes_.politica ? view->opcoes_.politica.get() : nullptr;
                    ComPtr<ICoreWebView2DownloadOperation> operacao;
                    if (!politica || !politica->baixar || FAILED(args->get_DownloadOperation(&operacao)) || !operacao) {
                        args->put_Cancel(TRUE);
                        return S_OK;
                    }
                    LPWSTR texto = nullptr;
                    PedidoDeDownload pedido;
                    pedido.endereco = SUCCEEDED(operacao->get_Uri(&texto)) ? tomar_texto(texto) : "";
                    // WebView2's proposal, from the server's or the page's name for the file.
                    pedido.nome_sugerido = nome_do_arquivo(SUCCEEDED(args->get_ResultFilePath(&texto)) ? tomar_texto(texto) : "");
                    const auto destino = politica->baixar(pedido);
                    if (!destino) {
                        args->put_Cancel(TRUE);
                        return S_OK;
                    }
                    // The core reserved the name with an empty file of its own; WebView2 writes over it.
                    args->put_ResultFilePath(destino->wstring().c_str());
                    auto terminar = politica->ao_terminar_download;
                    auto fim = std::make_shared<bool>(false);
                    EventRegistrationToken t{};
                    // Past its size limit (the cap, the disk's free space) it is cancelled; its
                    // end removes the partial file.
                    const std::uint64_t limite = politica->limite_do_download ? politica->limite_do_download(*destino)
                                                                              : UINT64_MAX;
                    operacao->add_BytesReceivedChanged(
                        manipulador<ICoreWebView2BytesReceivedChangedEventHandler>(
                            [limite, avisar = politica->ao_passar_do_limite, caminho = *destino,
                             passou = std::make_shared<bool>(false)](ICoreWebView2DownloadOperation* op, IUnknown*) -> HRESULT {
                                INT64 recebidos = 0;
                                if (op == nullptr || *passou || FAILED(op->get_BytesReceived(&recebidos)) ||
                                    static_cast<std::uint64_t>(recebidos) <= limite)
                                    return S_OK;
                                *passou = true;
                                if (avisar) avisar(caminho);
                                op->Cancel();
                                return S_OK;
                            })
                            .Get(),
                        &t);
                    operacao->add_StateChanged(
                        manipulador<ICoreWebView2StateChangedEventHandler>(
                            [terminar, caminho = *destino, fim](ICoreWebView2DownloadOperation* op, IUnknown*) -> HRESULT {
                                COREWEBVIEW2_DOWNLOAD_STATE estado = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
                                if (op == nullptr || FAILED(op->get_State(&estado)) || *fim ||
                                    estado == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS)
                                    return S_OK;
                                *fim = true;
                                if (terminar) terminar(caminho, estado == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED);
                                return S_OK;
                            })
                            .Get(),
                        &t);
                    return S_OK;
                })
                .Get(),
            &token);
    falhou("DownloadStarting", hr);

    // The page's notifications go through the host (its title, its click), not WebView2's own.
    ComPtr<ICoreWebView2_24> webview24;
    if (opcoes_.politica && opcoes_.politica->notificar && SUCCEEDED(webview_.As(&webview24)))
        falhou("NotificationReceived",
               webview24->add_NotificationReceived(
                   manipulador<ICoreWebView2NotificationReceivedEventHandler>(
                       [fraca](ICoreWebView2*, ICoreWebView2NotificationReceivedEventArgs* args) -> HRESULT {
                           auto view = fraca.lock();
                           ComPtr<ICoreWebView2Notification> notificacao;
                           if (!view || args == nullptr || FAILED(args->get_Notification(&notificacao)) || !notificacao)
                               return S_OK;
                           args->put_Handled(TRUE);
                           LPWSTR texto = nullptr;
                           NotificacaoDaPagina n;
                           n.titulo = SUCCEEDED(notificacao->get_Title(&texto)) ? tomar_texto(texto) : "";
                           n.corpo = SUCCEEDED(notificacao->get_Body(&texto)) ? tomar_texto(texto) : "";
                           n.clicar = [notificacao] { notificacao->ReportClicked(); };
                           notificacao->ReportShown();
                           view->opcoes_.politica->notificar(n);
                           return S_OK;
                       })
                       .Get(),
                   &token));
}

}  // namespace miru::plataforma::win32
