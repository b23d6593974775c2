/*
 * Plays the WebView2 runtime in memory, so that the backend's COM calls can be driven and observed
 * by tests. A request kept by the factory is answered by responder, which finds or makes the
 * environment and its browser process for the data folder and then, through the UI queue, brings
 * the controller to life and hands it over. Tests raise events on the webview: it builds an
 * arguments object, invokes the stored handler at once and reads back what the handler wrote
 * there. Completions, navigations and the normal exit of the browser go through the same queue, so
 * a test must run it before looking for their effects.
 */
#include "falso_com.h"

#include <shlwapi.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <mutex>

#include <gtest/gtest.h>

namespace miru::teste::webview2 {

namespace {

// Reads the stream in blocks until a read fails or brings nothing: 10000 bytes arrive as 4096,
// 4096 and 1808, and the next read of 0 ends the loop. A null stream is an empty body.
std::string ler(IStream* fluxo) {
    std::string corpo;
    if (fluxo == nullptr) return corpo;
    LARGE_INTEGER zero{};
    // Whoever wrote the stream may have left its position at the end, where the first read would
    // find nothing.
    fluxo->Seek(zero, STREAM_SEEK_SET, nullptr);
    char bloco[4096];
    ULONG lidos = 0;
    while (SUCCEEDED(fluxo->Read(bloco, sizeof bloco, &lidos)) && lidos > 0) corpo.append(bloco, lidos);
    return corpo;
}

// Answers a COM string getter with a newly allocated wide copy, which by COM convention belongs to
// the caller. The output pointer must not be null, as it is written without a check.
HRESULT dar(const std::string& texto, LPWSTR* saida) {
    *saida = texto_para_com(largo(texto));
    return S_OK;
}

// A deferral reduced to one callback, run when the backend calls Complete.
class Adiamento final : public Com<Base_ICoreWebView2Deferral, ICoreWebView2Deferral> {
public:
    explicit Adiamento(std::function<void()> ao_concluir) : ao_concluir_(std::move(ao_concluir)) {}
    HRESULT STDMETHODCALLTYPE Complete() override {
        MIRU_SO_NO_FIO();
        if (ao_concluir_) ao_concluir_();
        // Emptied after the first run, so a second Complete does nothing, and whatever the
        // callback captured is released.
        ao_concluir_ = nullptr;
        return S_OK;
    }

private:
    std::function<void()> ao_concluir_;
};

// A posted message in both of its forms. The text is present only when the page posted a string;
// postar_json leaves it out, as for a posted object.
class ArgsDeMensagem final
    : public Com<Base_ICoreWebView2WebMessageReceivedEventArgs, ICoreWebView2WebMessageReceivedEventArgs> {
public:
    ArgsDeMensagem(std::string json, std::optional<std::string> texto, std::string fonte)
        : json_(std::move(json)), texto_(std::move(texto)), fonte_(std::move(fonte)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* v) override { MIRU_SO_NO_FIO(); return dar(fonte_, v); }
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* v) override { MIRU_SO_NO_FIO(); return dar(json_, v); }
    // The output is nulled before the check, so a caller that ignores the failure does not read an
    // old pointer.
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* v) override {
        MIRU_SO_NO_FIO();
        *v = nullptr;
        if (!texto_) return E_INVALIDARG;  // what WebView2 answers for a posted object
        return dar(*texto_, v);
    }

private:
    std::string json_;
    std::optional<std::string> texto_;
    std::string fonte_;
};

// Serves both the main navigation and those of frames. The handler runs inside Invoke, so
// cancelada already holds its decision when Invoke returns.
class ArgsDeNavegacao final
    : public Com<Base_ICoreWebView2NavigationStartingEventArgs, ICoreWebView2NavigationStartingEventArgs> {
public:
    explicit ArgsDeNavegacao(std::string uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { MIRU_SO_NO_FIO(); return dar(uri_, v); }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override { MIRU_SO_NO_FIO(); cancelada = v; return S_OK; }
    BOOL cancelada = FALSE;

private:
    std::string uri_;
};

// The launch goes ahead unless the handler cancels it; esquema_externo_cancelado reads the field
// after the event.
class ArgsDeEsquemaExterno final : public Com<Base_ICoreWebView2LaunchingExternalUriSchemeEventArgs,
                                              ICoreWebView2LaunchingExternalUriSchemeEventArgs> {
public:
    explicit ArgsDeEsquemaExterno(std::string uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { MIRU_SO_NO_FIO(); return dar(uri_, v); }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override { MIRU_SO_NO_FIO(); cancelada = v; return S_OK; }
    BOOL cancelada = FALSE;

private:
    std::string uri_;
};

// tratada stays FALSE when the handler ignores the request, which nova_janela_tratada reports as
// not handled.
class ArgsDeNovaJanela final
    : public Com<Base_ICoreWebView2NewWindowRequestedEventArgs, ICoreWebView2NewWindowRequestedEventArgs> {
public:
    explicit ArgsDeNovaJanela(std::string uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { MIRU_SO_NO_FIO(); return dar(uri_, v); }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override { MIRU_SO_NO_FIO(); tratada = v; return S_OK; }
    BOOL tratada = FALSE;

private:
    std::string uri_;
};

// The state starts as DEFAULT, so a test can tell a handler that allowed or denied from one that
// left the decision to the runtime.
class ArgsDePermissao final
    : public Com<Base_ICoreWebView2PermissionRequestedEventArgs, ICoreWebView2PermissionRequestedEventArgs> {
public:
    ArgsDePermissao(COREWEBVIEW2_PERMISSION_KIND tipo, std::string uri) : tipo_(tipo), uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { MIRU_SO_NO_FIO(); return dar(uri_, v); }
    HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* v) override { MIRU_SO_NO_FIO(); *v = tipo_; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE v) override { MIRU_SO_NO_FIO(); estado = v; return S_OK; }
    COREWEBVIEW2_PERMISSION_STATE estado = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;

private:
    COREWEBVIEW2_PERMISSION_KIND tipo_;
    std::string uri_;
};

// The fields are optional so that an empty user name, which is an answer, differs from one never
// set.
class RespostaDeAutenticacao final
    : public Com<Base_ICoreWebView2BasicAuthenticationResponse, ICoreWebView2BasicAuthenticationResponse> {
public:
    HRESULT STDMETHODCALLTYPE put_UserName(LPCWSTR v) override { MIRU_SO_NO_FIO(); usuario = estreito(v); return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Password(LPCWSTR v) override { MIRU_SO_NO_FIO(); senha = estreito(v); return S_OK; }
    std::optional<std::string> usuario, senha;
};

class ArgsDeAutenticacao final : public Com<Base_ICoreWebView2BasicAuthenticationRequestedEventArgs,
                                            ICoreWebView2BasicAuthenticationRequestedEventArgs> {
public:
    // The response is made together with the arguments, so repeated calls to get_Response give the
    // same object, and the test can read it even if the handler never asked for it.
    explicit ArgsDeAutenticacao(std::string uri) : uri_(std::move(uri)), resposta(novo<RespostaDeAutenticacao>()) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { MIRU_SO_NO_FIO(); return dar(uri_, v); }
    HRESULT STDMETHODCALLTYPE get_Challenge(LPWSTR* v) override { MIRU_SO_NO_FIO(); return dar("Basic realm=\"x\"", v); }
    HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2BasicAuthenticationResponse** v) override {
        MIRU_SO_NO_FIO();
        return resposta.CopyTo(v);
    }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override { MIRU_SO_NO_FIO(); cancelada = v; return S_OK; }
    BOOL cancelada = FALSE;

private:
    std::string uri_;

public:
    // Public for pedir_autenticacao, and declared after uri_ to keep the order of the
    // constructor's initialisers.
    ComPtr<RespostaDeAutenticacao> resposta;
};

// Walks its own copy of the headers, so it stays valid after the collection that made it is
// released.
class Iterador final
    : public Com<Base_ICoreWebView2HttpHeadersCollectionIterator, ICoreWebView2HttpHeadersCollectionIterator> {
public:
    explicit Iterador(std::vector<std::pair<std::string, std::string>> c) : c_(std::move(c)) {}
    HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* nome, LPWSTR* valor) override {
        MIRU_SO_NO_FIO();
        // Past the last header neither output is written, so a caller must look at
        // HasCurrentHeader or at the result of MoveNext first.
        if (i_ >= c_.size()) return E_INVALIDARG;
        dar(c_[i_].first, nome);
        return dar(c_[i_].second, valor);
    }
    HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* v) override { MIRU_SO_NO_FIO(); *v = i_ < c_.size(); return S_OK; }
    // Advances first and then tells whether a header is there. With two headers the first call
    // answers TRUE and the second FALSE, and further calls stay FALSE.
    HRESULT STDMETHODCALLTYPE MoveNext(BOOL* v) override {
        MIRU_SO_NO_FIO();
        ++i_;
        *v = i_ < c_.size();
        return S_OK;
    }

private:
    std::vector<std::pair<std::string, std::string>> c_;
    std::size_t i_ = 0;
};

// Each GetIterator starts a new walk from the first header, independent of the others.
class Cabecalhos final : public Com<Base_ICoreWebView2HttpRequestHeaders, ICoreWebView2HttpRequestHeaders> {
public:
    explicit Cabecalhos(std::vector<std::pair<std::string, std::string>> c) : c_(std::move(c)) {}
    HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** v) override {
        MIRU_SO_NO_FIO();
        // CopyTo adds a reference for the caller, which keeps the object alive after this
        // temporary pointer goes.
        return novo<Iterador>(c_).CopyTo(v);
    }

private:
    std::vector<std::pair<std::string, std::string>> c_;
};

// The request as the page sent it. Its getters make new objects or strings on each call, so
// nothing the backend does with them changes the request.
class Requisicao final : public Com<Base_ICoreWebView2WebResourceRequest, ICoreWebView2WebResourceRequest> {
public:
    Requisicao(std::string metodo, std::string uri, std::vector<std::pair<std::string, std::string>> c, std::string corpo)
        : metodo_(std::move(metodo)), uri_(std::move(uri)), c_(std::move(c)), corpo_(std::move(corpo)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { MIRU_SO_NO_FIO(); return dar(uri_, v); }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* v) override { MIRU_SO_NO_FIO(); return dar(metodo_, v); }
    HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** v) override {
        MIRU_SO_NO_FIO();
        return novo<Cabecalhos>(c_).CopyTo(v);
    }
    // A request without a body gives a null stream and still S_OK, so the caller must test the
    // pointer as well as the result. Otherwise each call makes a new stream over a copy of the
    // bytes, positioned at the start.
    HRESULT STDMETHODCALLTYPE get_Content(IStream** v) override {
        MIRU_SO_NO_FIO();
        *v = corpo_.empty() ? nullptr
                            : SHCreateMemStream(reinterpret_cast<const BYTE*>(corpo_.data()), static_cast<UINT>(corpo_.size()));
        return S_OK;
    }

private:
    std::string metodo_, uri_;
    std::vector<std::pair<std::string, std::string>> c_;
    std::string corpo_;
};

// Writes the backend's answer into a Pagina shared with the test. The page is shared because a
// deferred answer can arrive after these arguments are gone.
class ArgsDeRecurso final
    : public Com<Base_ICoreWebView2WebResourceRequestedEventArgs, ICoreWebView2WebResourceRequestedEventArgs> {
public:
    ArgsDeRecurso(ComPtr<Requisicao> r, std::shared_ptr<Pagina> p) : requisicao_(std::move(r)), pagina_(std::move(p)) {}
    HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** v) override { MIRU_SO_NO_FIO(); return requisicao_.CopyTo(v); }
    HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* r) override {
        MIRU_SO_NO_FIO();
        // The cast holds only for responses made by AmbienteFalso::CreateWebResourceResponse. The
        // fields are copied now, so later changes to the response do not reach the page.
        auto* falsa = static_cast<RespostaFalsa*>(r);
        pagina_->respondida = true;
        pagina_->status = falsa->status;
        pagina_->cabecalhos = falsa->cabecalhos;
        pagina_->corpo = falsa->corpo;
        return S_OK;
    }
    // Taking a deferral turns the page back to unfinished, and only Complete finishes it. Without
    // one the page keeps the finished mark given by pedir_pagina.
    HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** v) override {
        MIRU_SO_NO_FIO();
        adiado = true;
        pagina_->concluida = false;
        // The callback holds the page and not the arguments, so Complete can run long after the
        // event has returned.
        return novo<Adiamento>([p = pagina_] { p->concluida = true; }).CopyTo(v);
    }
    bool adiado = false;

private:
    ComPtr<Requisicao> requisicao_;
    std::shared_ptr<Pagina> pagina_;
};

// One download, driven by receber_no_download and terminar_download. The events carry no data:
// handlers read the state and the byte count through the getters, so a new value must be stored
// before its event is raised.
class OperacaoDeDownload final
    : public Com<Base_ICoreWebView2DownloadOperation, ICoreWebView2DownloadOperation> {
public:
    explicit OperacaoDeDownload(std::string uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* v) override { MIRU_SO_NO_FIO(); return dar(uri_, v); }
    // There is one place for the handler, so adding another replaces it. The token is not written.
    HRESULT STDMETHODCALLTYPE add_StateChanged(ICoreWebView2StateChangedEventHandler* h, EventRegistrationToken*) override {
        MIRU_SO_NO_FIO();
        estado_mudou = h;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_DOWNLOAD_STATE* v) override { MIRU_SO_NO_FIO(); *v = estado; return S_OK; }
    HRESULT STDMETHODCALLTYPE add_BytesReceivedChanged(ICoreWebView2BytesReceivedChangedEventHandler* h,
                                                       EventRegistrationToken*) override {
        MIRU_SO_NO_FIO();
        bytes_mudaram = h;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BytesReceived(INT64* v) override { MIRU_SO_NO_FIO(); *v = recebidos; return S_OK; }
    // As the runtime: the state turns interrupted and StateChanged is raised.
    HRESULT STDMETHODCALLTYPE Cancel() override {
        MIRU_SO_NO_FIO();
        cancelada = true;
        // Set before the event, because the handler asks get_State. A handler that cancels while
        // bytes arrive gets StateChanged inside its own call to Cancel.
        estado = COREWEBVIEW2_DOWNLOAD_STATE_INTERRUPTED;
        if (estado_mudou) estado_mudou->Invoke(this, nullptr);
        return S_OK;
    }
    COREWEBVIEW2_DOWNLOAD_STATE estado = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
    ComPtr<ICoreWebView2StateChangedEventHandler> estado_mudou;
    ComPtr<ICoreWebView2BytesReceivedChangedEventHandler> bytes_mudaram;
    INT64 recebidos = 0;
    bool cancelada = false;

private:
    std::string uri_;
};

// Collects the handler's decision in r, which baixar returns. The proposed path is kept apart, so
// r.destino changes only when the backend chooses a path of its own.
class ArgsDeDownload final
    : public Com<Base_ICoreWebView2DownloadStartingEventArgs, ICoreWebView2DownloadStartingEventArgs> {
public:
    ArgsDeDownload(ComPtr<OperacaoDeDownload> op, std::string proposto) : op_(std::move(op)), proposto_(std::move(proposto)) {}
    HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** v) override { MIRU_SO_NO_FIO(); return op_.CopyTo(v); }
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override { MIRU_SO_NO_FIO(); r.cancelado = v; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* v) override { MIRU_SO_NO_FIO(); return dar(proposto_, v); }
    HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR v) override { MIRU_SO_NO_FIO(); r.destino = estreito(v); return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override { MIRU_SO_NO_FIO(); r.tratado = v; return S_OK; }
    Download r;

private:
    ComPtr<OperacaoDeDownload> op_;
    std::string proposto_;
};

// The click counter belongs to the webview that raised the notification, so that webview must
// still exist when ReportClicked is called.
class NotificacaoFalsa final : public Com<Base_ICoreWebView2Notification, ICoreWebView2Notification> {
public:
    NotificacaoFalsa(std::string titulo, std::string corpo, int* cliques)
        : titulo_(std::move(titulo)), corpo_(std::move(corpo)), cliques_(cliques) {}
    HRESULT STDMETHODCALLTYPE get_Title(LPWSTR* v) override { MIRU_SO_NO_FIO(); return dar(titulo_, v); }
    HRESULT STDMETHODCALLTYPE get_Body(LPWSTR* v) override { MIRU_SO_NO_FIO(); return dar(corpo_, v); }
    HRESULT STDMETHODCALLTYPE ReportShown() override { MIRU_SO_NO_FIO(); return S_OK; }
    HRESULT STDMETHODCALLTYPE ReportClicked() override { MIRU_SO_NO_FIO(); ++*cliques_; return S_OK; }

private:
    std::string titulo_, corpo_;
    int* cliques_;
};

// tratada tells whether the backend took over showing the notification; it stays FALSE if the
// handler does not say so.
class ArgsDeNotificacao final
    : public Com<Base_ICoreWebView2NotificationReceivedEventArgs, ICoreWebView2NotificationReceivedEventArgs> {
public:
    explicit ArgsDeNotificacao(ComPtr<NotificacaoFalsa> n) : n_(std::move(n)) {}
    HRESULT STDMETHODCALLTYPE get_Notification(ICoreWebView2Notification** v) override { MIRU_SO_NO_FIO(); return n_.CopyTo(v); }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override { MIRU_SO_NO_FIO(); tratada = v; return S_OK; }
    BOOL tratada = FALSE;

private:
    ComPtr<NotificacaoFalsa> n_;
};

// Carries how the browser process ended, normally or by failure, as it was given to
// NavegadorFalso::sair.
class ArgsDeSaida final
    : public Com<Base_ICoreWebView2BrowserProcessExitedEventArgs, ICoreWebView2BrowserProcessExitedEventArgs> {
public:
    explicit ArgsDeSaida(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND tipo) : tipo_(tipo) {}
    HRESULT STDMETHODCALLTYPE get_BrowserProcessExitKind(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND* v) override {
        MIRU_SO_NO_FIO();
        *v = tipo_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* v) override {
        MIRU_SO_NO_FIO();
        *v = 4242;
        return S_OK;
    }

private:
    COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND tipo_;
};

// Only the kind of failure is carried; the backend has to choose its reaction from that alone.
class ArgsDeFalha final : public Com<Base_ICoreWebView2ProcessFailedEventArgs, ICoreWebView2ProcessFailedEventArgs> {
public:
    explicit ArgsDeFalha(COREWEBVIEW2_PROCESS_FAILED_KIND tipo) : tipo_(tipo) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* v) override {
        MIRU_SO_NO_FIO();
        *v = tipo_;
        return S_OK;
    }

private:
    COREWEBVIEW2_PROCESS_FAILED_KIND tipo_;
};

// Announces that a document has begun to load, never as an error page. The id comes from the
// webview's counter and so differs between documents.
class ArgsDeCarregamento final
    : public Com<Base_ICoreWebView2ContentLoadingEventArgs, ICoreWebView2ContentLoadingEventArgs> {
public:
    explicit ArgsDeCarregamento(UINT64 navegacao) : navegacao_(navegacao) {}
    HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* v) override {
        MIRU_SO_NO_FIO();
        *v = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* v) override {
        MIRU_SO_NO_FIO();
        *v = navegacao_;
        return S_OK;
    }

private:
    UINT64 navegacao_;
};

// Reports a key going down, and nothing about Ctrl, Shift or Alt. Those are found in the thread's
// keyboard state, which teclar sets before the event.
class ArgsDeTecla final
    : public Com<Base_ICoreWebView2AcceleratorKeyPressedEventArgs, ICoreWebView2AcceleratorKeyPressedEventArgs> {
public:
    explicit ArgsDeTecla(UINT tecla) : tecla_(tecla) {}
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* v) override {
        MIRU_SO_NO_FIO();
        *v = COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* v) override { MIRU_SO_NO_FIO(); *v = tecla_; return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* v) override { MIRU_SO_NO_FIO(); *v = tratada; return S_OK; }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL v) override { MIRU_SO_NO_FIO(); tratada = v; return S_OK; }
    BOOL tratada = FALSE;

private:
    UINT tecla_;
};

// Keeps the one handler of an event, holding a reference to it; a later handler takes the place of
// the former. All these registrations get the same token value, so the token cannot tell them
// apart. A null token is accepted.
template <class H>
HRESULT guardar(ComPtr<H>& onde, H* h, EventRegistrationToken* t) {
    onde = h;
    if (t) t->value = 1;
    return S_OK;
}

// The controllers' windows under a real parent: the keyboard focus arriving in one is the view
// getting it, as a click would give it.
constexpr const wchar_t* kClasseDaView = L"MIRU.Teste.ViewFalsa";

LRESULT CALLBACK procedimento_da_view(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Null while the window is being created, before nascer stores the pointer, and again once
    // Close has cleared it. Messages arriving then get only the default handling.
    auto* c = reinterpret_cast<ControladorFalso*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_SETFOCUS && c) c->ganhou_o_foco();
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint validates the window even though nothing is drawn. Without it Windows would
        // keep sending WM_PAINT, and a test that empties the message queue would not get to its
        // end.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        // Counts real repaints, so a test can tell whether the backend invalidated the view after
        // showing it.
        if (c) ++c->pinturas;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void registrar_classe_da_view() {
    // The static initialiser runs once per process, so creating many controllers registers the
    // class a single time.
    static const bool registrada = [] {
        WNDCLASSEXW classe{};
        classe.cbSize = sizeof classe;
        classe.lpfnWndProc = &procedimento_da_view;
        classe.hInstance = GetModuleHandleW(nullptr);
        classe.lpszClassName = kClasseDaView;
        return RegisterClassExW(&classe) != 0;
    }();
    (void)registrada;
}

// Guards the list below, since the calls recorded in it come, by definition, from other threads.
std::mutex trava_das_violacoes;
std::vector<std::string> violacoes;

}  // namespace

// Returns the calls recorded so far and leaves the list empty, so each is handed out once and does
// not leak into the next test.
std::vector<std::string> tomar_chamadas_de_outro_fio() {
    std::lock_guard guarda(trava_das_violacoes);
    return std::exchange(violacoes, {});
}

// Compares the calling thread with the one kept in fio_. On a mismatch it records the method,
// fails the test and returns true, so that the caller can refuse the call.
bool DoFio::fora_do_fio(const char* metodo) const {
    if (GetCurrentThreadId() == fio_) return false;
    {
        // The inner block frees the lock before the failure is reported, so reporting never runs
        // with the list locked.
        std::lock_guard guarda(trava_das_violacoes);
        violacoes.push_back(metodo);
    }
    // A non-fatal failure: the test goes on, and the method still gets its answer back.
    ADD_FAILURE() << "WebView2 chamado de outro fio: " << metodo << " (RPC_E_WRONG_THREAD)";
    return true;
}

// --- The environment and its browser process ---

NavegadorFalso::~NavegadorFalso() {
    // The handle is already INVALID_HANDLE_VALUE if sair ran or no folder was locked, and then
    // there is nothing to close.
    if (trava_ != INVALID_HANDLE_VALUE) CloseHandle(trava_);
}

// Keeps the answer as plain strings. The body is read here to its end, so the content has to be
// complete when the response is made. A null phrase or header text counts as empty.
HRESULT AmbienteFalso::CreateWebResourceResponse(IStream* conteudo, int status, LPCWSTR frase, LPCWSTR cabecalhos,
                                                 ICoreWebView2WebResourceResponse** saida) {
    MIRU_SO_NO_FIO();
    auto r = novo<RespostaFalsa>();
    r->status = status;
    r->frase = estreito(frase ? frase : L"");
    r->cabecalhos = estreito(cabecalhos ? cabecalhos : L"");
    r->corpo = ler(conteudo);
    return r.CopyTo(saida);
}

HRESULT AmbienteFalso::add_BrowserProcessExited(ICoreWebView2BrowserProcessExitedEventHandler* h,
                                                EventRegistrationToken* t) {
    MIRU_SO_NO_FIO();
    if (h == nullptr || t == nullptr) return E_POINTER;
    // Each handler gets a token of its own, unlike in guardar, because several may wait for the
    // same exit and each must be removable alone.
    t->value = proximo_++;
    ao_sair_[t->value] = h;
    return S_OK;
}

// Removing an unknown or already removed token changes nothing and still succeeds.
HRESULT AmbienteFalso::remove_BrowserProcessExited(EventRegistrationToken t) {
    MIRU_SO_NO_FIO();
    ao_sair_.erase(t.value);
    return S_OK;
}

// The first controller starts the browser process, which is represented by an open file in the
// profile folder. Later controllers only raise the count, as the lock is already held. An empty
// folder path is never locked.
void NavegadorFalso::controlador_criado() {
    ++controladores_;
    saiu_ = false;
    if (trava_ != INVALID_HANDLE_VALUE || pasta.empty()) return;
    // The browser process creates the folder and keeps files in it open, shared with nobody.
    std::error_code ignorado;
    // The error is dropped here: if the folder could not be made, CreateFileW fails too and trava_
    // stays invalid.
    std::filesystem::create_directories(pasta / "EBWebView", ignorado);
    // Share mode 0 means that nobody else can open or delete the file while the handle lives. A
    // backend that tries to erase a profile before the browser has gone therefore fails here, as
    // it would with the real one.
    trava_ = CreateFileW((pasta / "EBWebView" / "lockfile").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The caller passes the browser's own shared pointer so that the queued task keeps it alive, even
// if the last environment is released in the meantime.
void NavegadorFalso::controlador_fechado(std::shared_ptr<NavegadorFalso> eu) {
    if (--controladores_ > 0) return;
    // The browser process takes its time to go, and tells afterwards.
    (*fila_)([eu] {
        // Checked again when the task runs. If the count fell from 1 to 0 and a new controller
        // raised it to 1 before then, the browser stays. A browser that already left through sair
        // holds no lock and does not leave twice.
        if (eu->controladores_ == 0 && eu->trava_ != INVALID_HANDLE_VALUE) eu->sair(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_NORMAL);
    });
}

// Ends the browser process, whether normally or by failure. The lock is released before anyone is
// told, so a handler may delete the profile folder at once. After this saiu() makes
// FabricaFalsa::responder start a new browser for the folder.
void NavegadorFalso::sair(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND tipo) {
    if (trava_ != INVALID_HANDLE_VALUE) CloseHandle(trava_);
    trava_ = INVALID_HANDLE_VALUE;
    saiu_ = true;
    // Strong references are taken before any handler runs, because a handler may release its
    // environment while the others are still to be told.
    std::vector<ComPtr<AmbienteFalso>> delas;
    for (auto* a : ambientes_) delas.emplace_back(a);
    for (auto& a : delas) a->navegador_saiu(tipo);
}

// Tells each handler registered in this environment. The exit is counted even when nobody listens.
void AmbienteFalso::navegador_saiu(COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND tipo) {
    ++saidas_do_navegador;
    auto args = novo<ArgsDeSaida>(tipo);
    auto manipuladores = ao_sair_;  // a handler may remove itself
    for (auto& [_, h] : manipuladores) h->Invoke(this, args.Get());
}

// --- The controller ---

ControladorFalso::~ControladorFalso() {
    // Covers a controller released without Close; after Close janela_ is null.
    if (janela_) DestroyWindow(janela_);
}

// Runs from the queued answer, not when the view was requested. From here the controller counts as
// one user of the browser process, and Close gives that back.
void ControladorFalso::nascer(ComPtr<AmbienteFalso> ambiente, HWND pai, std::shared_ptr<FilaDaUi> fila) {
    ambiente_ = std::move(ambiente);
    fila_ = std::move(fila);
    pai_ = pai;
    ambiente_->controlador_criado();
    // Tests may pass a parent handle that is no real window. The controller then works without a
    // window of its own, and MoveFocus reports the focus directly.
    if (!IsWindow(pai)) return;
    registrar_classe_da_view();
    // Created with no size; put_Bounds gives it one.
    janela_ = CreateWindowExW(0, kClasseDaView, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, pai, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(janela_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// Reached from WM_SETFOCUS or, without a window, from MoveFocus, so both ways end in the same
// GotFocus event.
void ControladorFalso::ganhou_o_foco() {
    // The runtime tells later, from its own message, never inside the call that moved the focus.
    ComPtr<ControladorFalso> eu(this);
    auto contar = [eu] {
        // Asked when the task runs, since the controller may have been closed between the focus
        // change and the event.
        if (eu->ao_focar_ && !eu->fechado_) eu->ao_focar_->Invoke(eu.Get(), nullptr);
    };
    // If there is no queue yet, or the queue refuses the task, the event is raised directly so
    // that it is not lost.
    if (!fila_ || !(*fila_)(contar)) contar();
}

// Fails after Close, and also when a test sets sem_webview to make a controller arrive without its
// webview. The output is null in both cases.
HRESULT ControladorFalso::get_CoreWebView2(ICoreWebView2** saida) {
    MIRU_SO_NO_FIO();
    *saida = nullptr;
    if (fechado_) return E_FAIL;
    if (sem_webview) return E_FAIL;
    return webview_.CopyTo(saida);
}

// The wish is kept in visivel even without a window, so tests can check it either way. A closed
// controller refuses the change.
HRESULT ControladorFalso::put_IsVisible(BOOL v) {
    MIRU_SO_NO_FIO();
    if (fechado_) return E_FAIL;
    visivel = v;
    if (janela_) {
        // SW_SHOWNA shows the view without activating it, so showing a view does not move the
        // focus by itself.
        ShowWindow(janela_, v ? SW_SHOWNA : SW_HIDE);
        // Its content is a visual the runtime composes: shown, it keeps the frame it last had
        // until its window is invalidated.
        if (v) ValidateRect(janela_, nullptr);
    }
    return S_OK;
}

HRESULT ControladorFalso::put_Bounds(RECT r) {
    MIRU_SO_NO_FIO();
    if (fechado_) return E_FAIL;
    limites = r;
    // A RECT holds edges while MoveWindow wants sizes: left 240 and right 1280 give a width of
    // 1040. FALSE asks for no repaint.
    if (janela_) MoveWindow(janela_, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    return S_OK;
}

// The reason is ignored. Each accepted call is counted in focos, even if the window had the focus
// already.
HRESULT ControladorFalso::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON) {
    MIRU_SO_NO_FIO();
    if (fechado_) return E_FAIL;
    ++focos;
    if (janela_) SetFocus(janela_);  // GotFocus comes from the window, as it does for a click
    else ganhou_o_foco();
    return S_OK;
}

// Each call is counted, so a test can notice a double close, but the work is done once and later
// calls succeed without effect.
HRESULT ControladorFalso::Close() {
    MIRU_SO_NO_FIO();
    ++fechamentos;
    if (fechado_) return S_OK;
    fechado_ = true;
    if (janela_) {
        // Cleared before DestroyWindow, which sends messages to the window procedure; they must
        // not reach a controller that is closing.
        SetWindowLongPtrW(janela_, GWLP_USERDATA, 0);
        DestroyWindow(janela_);
        janela_ = nullptr;
    }
    // Releases whatever the handler captured, and a focus event still in the queue finds no
    // handler. The other handlers are kept, and teclar and mudar_escala look at fechado_ instead.
    ao_focar_.Reset();
    // The last controller to close makes the browser process leave, later and through the queue.
    if (ambiente_) ambiente_->controlador_fechado();
    return S_OK;
}

HRESULT ControladorFalso::add_GotFocus(ICoreWebView2FocusChangedEventHandler* h, EventRegistrationToken* t) {
    MIRU_SO_NO_FIO();
    return guardar(ao_focar_, h, t);
}

HRESULT ControladorFalso::add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* h,
                                                    EventRegistrationToken* t) {
    MIRU_SO_NO_FIO();
    return guardar(ao_teclar_, h, t);
}

HRESULT ControladorFalso::put_ZoomFactor(double v) {
    MIRU_SO_NO_FIO();
    if (fechado_) return E_FAIL;
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(v > 0)) return E_INVALIDARG;
    zoom = v;
    return S_OK;
}

HRESULT ControladorFalso::get_ZoomFactor(double* v) {
    MIRU_SO_NO_FIO();
    *v = zoom;
    return S_OK;
}

// Simulates a key press and tells whether the backend took it. The event has no modifiers, so they
// are placed in this thread's keyboard state, where GetKeyState finds them while the handler runs.
bool ControladorFalso::teclar(UINT tecla, bool ctrl, bool shift, bool alt) {
    if (!ao_teclar_ || fechado_) return false;
    BYTE antes[256] = {}, agora[256] = {};
    GetKeyboardState(antes);
    std::copy(std::begin(antes), std::end(antes), std::begin(agora));
    // The high bit, 0x80, marks a key as down. The other keys keep the state they had.
    agora[VK_CONTROL] = ctrl ? 0x80 : 0;
    agora[VK_SHIFT] = shift ? 0x80 : 0;
    agora[VK_MENU] = alt ? 0x80 : 0;
    SetKeyboardState(agora);
    auto args = novo<ArgsDeTecla>(tecla);
    ao_teclar_->Invoke(this, args.Get());
    // Put back straight after the event, otherwise a simulated Ctrl would remain pressed for the
    // rest of the test.
    SetKeyboardState(antes);
    return args->tratada != FALSE;
}

// A scale set by the test wins. Otherwise it comes from the DPI of the top-level window, where 144
// gives 1.5, and without a real parent it is 1.0.
HRESULT ControladorFalso::get_RasterizationScale(double* escala) {
    MIRU_SO_NO_FIO();
    if (escala == nullptr) return E_POINTER;
    if (escala_de_rasterizacao) {
        *escala = *escala_de_rasterizacao;
        return S_OK;
    }
    const UINT dpi = IsWindow(pai_) ? GetDpiForWindow(GetAncestor(pai_, GA_ROOT)) : 0;
    *escala = dpi ? dpi / 96.0 : 1.0;
    return S_OK;
}

HRESULT ControladorFalso::add_RasterizationScaleChanged(ICoreWebView2RasterizationScaleChangedEventHandler* h,
                                                        EventRegistrationToken* t) {
    MIRU_SO_NO_FIO();
    return guardar(ao_mudar_escala_, h, t);
}

// The new scale is stored before the event, since the handler receives no value and has to ask
// get_RasterizationScale.
void ControladorFalso::mudar_escala(double escala) {
    escala_de_rasterizacao = escala;
    if (ao_mudar_escala_ && !fechado_) ao_mudar_escala_->Invoke(this, nullptr);
}

// --- The webview ---

WebviewFalsa::WebviewFalsa(std::shared_ptr<FilaDaUi> fila)
    : perfil(novo<PerfilFalso>(fila)), ajustes(novo<AjustesFalsos>()), fila_(std::move(fila)) {}

HRESULT WebviewFalsa::get_Profile(ICoreWebView2Profile** saida) {
    MIRU_SO_NO_FIO();
    return perfil.CopyTo(saida);
}

HRESULT PerfilFalso::SetPermissionState(COREWEBVIEW2_PERMISSION_KIND tipo, LPCWSTR origem,
                                        COREWEBVIEW2_PERMISSION_STATE estado,
                                        ICoreWebView2SetPermissionStateCompletedHandler* h) {
    MIRU_SO_NO_FIO();
    if (origem == nullptr) return E_INVALIDARG;
    // Recorded as kind, origin and state separated by spaces, with the enums as numbers: kind 4
    // with state 1 starts with 4 and ends with 1.
    permissoes.push_back(std::to_string(tipo) + " " + estreito(origem) + " " + std::to_string(estado));
    if (h) {
        // Takes a reference, because the caller may release its handler as soon as this call
        // returns. The completion itself comes later, from the queue.
        ComPtr<ICoreWebView2SetPermissionStateCompletedHandler> concluir(h);
        (*fila_)([concluir] { concluir->Invoke(S_OK); });
    }
    return S_OK;
}

HRESULT WebviewFalsa::get_Settings(ICoreWebView2Settings** saida) {
    MIRU_SO_NO_FIO();
    return ajustes.CopyTo(saida);
}
HRESULT WebviewFalsa::get_Source(LPWSTR* uri) {
    MIRU_SO_NO_FIO();
    return dar(fonte, uri);
}

HRESULT WebviewFalsa::Navigate(LPCWSTR uri) {
    MIRU_SO_NO_FIO();
    // Recorded at the call, so a navigation that is cancelled afterwards still appears in
    // chamadas.
    chamadas.push_back("navegar " + estreito(uri));
    // The document commits later; until then Source is still the one before.
    ComPtr<WebviewFalsa> eu(this);
    (*fila_)([eu, endereco = estreito(uri)] {
        // A cancelled navigation leaves Source as it was and raises no ContentLoading.
        if (eu->navegacao_cancelada(endereco)) return;
        eu->fonte = endereco;
        eu->carregar_documento();
    });
    return S_OK;
}

// Raises ContentLoading with the next id: 1, then 2, and so on. The counter moves only while
// someone listens.
void WebviewFalsa::carregar_documento() {
    if (!carregamento_) return;
    auto args = novo<ArgsDeCarregamento>(++navegacoes_);
    carregamento_->Invoke(this, args.Get());
}

HRESULT WebviewFalsa::add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* h, EventRegistrationToken* t) {
    MIRU_SO_NO_FIO();
    return guardar(carregamento_, h, t);
}

// Registers a script and confirms it through the handler. By default the confirmation waits for
// the test to call confirmar_scripts, which lets it check that the first navigation waits too;
// confirmar_scripts_ja sends it to the queue at once.
HRESULT WebviewFalsa::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h) {
    MIRU_SO_NO_FIO();
    chamadas.push_back("script " + estreito(script));
    // A simulated failure is returned directly and the handler is not kept, so no confirmation
    // follows.
    if (falha_ao_injetar) return *falha_ao_injetar;
    scripts_a_confirmar_.emplace_back(h);
    if (confirmar_scripts_ja) confirmar_scripts();
    return S_OK;
}

// Confirms the waiting scripts in the order they were added, each in its own task of the queue.
void WebviewFalsa::confirmar_scripts() {
    while (!scripts_a_confirmar_.empty()) {
        auto h = scripts_a_confirmar_.front();
        scripts_a_confirmar_.pop_front();
        (*fila_)([h] { h->Invoke(S_OK, L"id"); });
    }
}

HRESULT WebviewFalsa::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* h) {
    MIRU_SO_NO_FIO();
    chamadas.push_back("executar " + estreito(script));
    if (h) {
        ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> concluir(h);
        // With the page stuck the completion is held instead of queued, so the caller sees a
        // script that never ends until destravar is called.
        if (pagina_travada) execucoes_presas_.push_back(concluir);
        else (*fila_)([concluir] { concluir->Invoke(S_OK, L"null"); });
    }
    return S_OK;
}

void WebviewFalsa::destravar() {
    pagina_travada = false;
    // The list is taken out whole before the loop and each completion is queued, not invoked here.
    // Scripts run from now on take the normal way.
    for (auto& concluir : std::exchange(execucoes_presas_, {})) (*fila_)([concluir] { concluir->Invoke(S_OK, L"null"); });
}

// Only recorded: no page receives it, and tests read it back with de_tipo.
HRESULT WebviewFalsa::PostWebMessageAsJson(LPCWSTR json) {
    MIRU_SO_NO_FIO();
    chamadas.push_back("json " + estreito(json));
    return S_OK;
}

HRESULT WebviewFalsa::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h, EventRegistrationToken* t) {
    MIRU_SO_NO_FIO();
    // Lets a test make the subscription itself fail; no handler is stored then, and posted
    // messages go nowhere.
    if (falha_ao_ouvir_mensagens) return *falha_ao_ouvir_mensagens;
    return guardar(mensagens_, h, t);
}
HRESULT WebviewFalsa::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h, EventRegistrationToken* t) {
    MIRU_SO_NO_FIO();
    return guardar(navegacao_, h, t);
}
HRESULT WebviewFalsa::add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                  EventRegistrationToken* t) {
    MIRU_SO_NO_FIO();
    // Kept apart from the main navigation's handler, so a test can tell which of the two events
    // the backend answered.
    return guardar(navegacao_de_quadro_, h, t);
}
HRESULT WebviewFalsa::add_LaunchingExternalUriScheme(ICoreWebView2LaunchingExternalUriSchemeEventHandler* h,
                                                     EventRegistrationToken* t) {
    MIRU_SO_NO_FIO();
    return guardar(esquema_externo_, h, t);
}
HRESULT WebviewFalsa::add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h, EventRegistrationToken* t) {
    MIRU_SO_NO_FIO();
    return guardar(nova_janela_, h, t);
}
HRESULT WebviewFalsa::add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* h, EventRegistrationToken* t) {
    MIRU_SO_NO_FIO();
    return guardar(permissao_, h, t);
}
HRESULT WebviewFalsa::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* h, EventRegistrationToken* t) {
    MIRU_SO_NO_FIO();
    return guardar(recursos_, h, t);
}
HRESULT WebviewFalsa::AddWebResourceRequestedFilter(const LPCWSTR uri, const COREWEBVIEW2_WEB_RESOURCE_CONTEXT) {
    MIRU_SO_NO_FIO();
    chamadas.push_back("filtro " + estreito(uri));
    // The filter is noted here and in chamadas. pedir_pagina raises the event for whatever address
    // it is given, without consulting it.
    filtros_.emplace_back(uri);
    return S_OK;
}
HRESULT WebviewFalsa::add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* h, EventRegistrationToken* t) {
    MIRU_SO_NO_FIO();
    return guardar(download_, h, t);
}
HRESULT WebviewFalsa::add_BasicAuthenticationRequested(ICoreWebView2BasicAuthenticationRequestedEventHandler* h,
                                                       EventRegistrationToken* t) {
    MIRU_SO_NO_FIO();
    return guardar(autenticacao_, h, t);
}
HRESULT WebviewFalsa::add_NotificationReceived(ICoreWebView2NotificationReceivedEventHandler* h, EventRegistrationToken* t) {
    MIRU_SO_NO_FIO();
    return guardar(notificacao_, h, t);
}
HRESULT WebviewFalsa::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h, EventRegistrationToken* t) {
    MIRU_SO_NO_FIO();
    return guardar(falha_, h, t);
}

HRESULT WebviewFalsa::Reload() {
    MIRU_SO_NO_FIO();
    chamadas.push_back("recarregar");
    // The same address, a new document, with every navigation event (NavigationStarting may
    // cancel it): it commits later, through the UI queue.
    ComPtr<WebviewFalsa> eu(this);
    (*fila_)([eu] {
        // The address is read when the task runs, so a reload asked right after Navigate reloads
        // the new page and not the one before.
        if (eu->navegacao_cancelada(eu->fonte)) return;
        eu->carregar_documento();
    });
    return S_OK;
}

// Returns the recorded calls of one kind without their prefix. The prefix includes its space: from
// "navegar a" and "script b", asking for "navegar " gives just "a".
std::vector<std::string> WebviewFalsa::de_tipo(std::string_view prefixo) const {
    std::vector<std::string> r;
    for (const auto& c : chamadas)
        if (c.starts_with(prefixo)) r.push_back(c.substr(prefixo.size()));
    return r;
}

// A posted string is visible in both forms: oi has the JSON form "oi", quotes included, and the
// plain text oi.
void WebviewFalsa::postar_texto(const std::string& texto, const std::string& fonte_da_mensagem) {
    if (!mensagens_) return;
    auto args = novo<ArgsDeMensagem>(nlohmann::json(texto).dump(), texto, fonte_da_mensagem);
    mensagens_->Invoke(this, args.Get());
}

// Without a plain text TryGetWebMessageAsString fails, so the backend has to use the JSON form.
// The JSON is passed on as given.
void WebviewFalsa::postar_json(const std::string& json, const std::string& fonte_da_mensagem) {
    if (!mensagens_) return;
    auto args = novo<ArgsDeMensagem>(json, std::nullopt, fonte_da_mensagem);
    mensagens_->Invoke(this, args.Get());
}

// Raises NavigationStarting and returns the handler's decision. With no handler nothing can
// cancel. Navigate and Reload pass through here, and tests may call it directly.
bool WebviewFalsa::navegacao_cancelada(const std::string& uri) {
    if (!navegacao_) return false;
    auto args = novo<ArgsDeNavegacao>(uri);
    navegacao_->Invoke(this, args.Get());
    return args->cancelada;
}

bool WebviewFalsa::quadro_cancelado(const std::string& uri) {
    if (!navegacao_de_quadro_) return false;
    auto args = novo<ArgsDeNavegacao>(uri);
    navegacao_de_quadro_->Invoke(this, args.Get());
    return args->cancelada;
}

// Three answers: nullopt when the backend does not listen to the event, and otherwise whether it
// cancelled the launch.
std::optional<bool> WebviewFalsa::esquema_externo_cancelado(const std::string& uri) {
    if (!esquema_externo_) return std::nullopt;
    auto args = novo<ArgsDeEsquemaExterno>(uri);
    esquema_externo_->Invoke(this, args.Get());
    return args->cancelada != FALSE;
}

bool WebviewFalsa::nova_janela_tratada(const std::string& uri) {
    if (!nova_janela_) return false;
    auto args = novo<ArgsDeNovaJanela>(uri);
    nova_janela_->Invoke(this, args.Get());
    return args->tratada;
}

COREWEBVIEW2_PERMISSION_STATE WebviewFalsa::pedir_permissao(COREWEBVIEW2_PERMISSION_KIND tipo, const std::string& uri) {
    if (!permissao_) return COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
    auto args = novo<ArgsDePermissao>(tipo, uri);
    permissao_->Invoke(this, args.Get());
    return args->estado;
}

// Returns the user and password the backend gave, or nullopt if it set no user. Cancelling is
// reported apart, in autenticacao_cancelada, which keeps its former value when nobody listens.
std::optional<std::pair<std::string, std::string>> WebviewFalsa::pedir_autenticacao(const std::string& uri) {
    if (!autenticacao_) return std::nullopt;
    auto args = novo<ArgsDeAutenticacao>(uri);
    autenticacao_->Invoke(this, args.Get());
    autenticacao_cancelada = args->cancelada != FALSE;
    if (!args->resposta->usuario) return std::nullopt;
    // A user set without a password shows up as a visible marker instead of passing for an empty
    // password.
    return std::make_pair(*args->resposta->usuario, args->resposta->senha.value_or("<sem senha>"));
}

// Sends a request to the backend as if a page had made it. The returned page may still change:
// after a deferral the answer arrives later, and the test looks at the same object again.
std::shared_ptr<Pagina> WebviewFalsa::pedir_pagina(const std::string& metodo, const std::string& uri,
                                                   std::vector<std::pair<std::string, std::string>> cabecalhos,
                                                   const std::string& corpo) {
    auto pagina = std::make_shared<Pagina>();
    // Finished unless the handler takes a deferral, since an undeferred answer is complete when
    // Invoke returns.
    pagina->concluida = true;
    if (!recursos_) return pagina;
    auto args = novo<ArgsDeRecurso>(novo<Requisicao>(metodo, uri, std::move(cabecalhos), corpo), pagina);
    recursos_->Invoke(this, args.Get());
    return pagina;
}

Download WebviewFalsa::baixar(const std::string& uri, const std::string& caminho_proposto) {
    if (!download_) return {};
    auto op = novo<OperacaoDeDownload>(uri);
    auto args = novo<ArgsDeDownload>(op, caminho_proposto);
    download_->Invoke(this, args.Get());
    // Kept after the event so that the test can go on with this download. A new call to baixar
    // replaces it, and later bytes or endings go to the new one.
    operacao_ = op;
    return args->r;
}

// Stores the total received so far, not an increment, before raising the event. The result tells
// whether the download has been cancelled, now or earlier, which is how a test sees a size limit
// at work.
bool WebviewFalsa::receber_no_download(std::int64_t bytes) {
    auto* op = static_cast<OperacaoDeDownload*>(operacao_.Get());
    if (op == nullptr) return false;
    op->recebidos = bytes;
    if (op->bytes_mudaram) op->bytes_mudaram->Invoke(op, nullptr);
    return op->cancelada;
}

void WebviewFalsa::terminar_download(COREWEBVIEW2_DOWNLOAD_STATE estado) {
    auto* op = static_cast<OperacaoDeDownload*>(operacao_.Get());
    if (op == nullptr) return;
    // The state comes before the event, since the handler asks for it with get_State.
    op->estado = estado;
    if (op->estado_mudou) op->estado_mudou->Invoke(op, nullptr);
}

HRESULT WebviewFalsa::add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* h,
                                               EventRegistrationToken* t) {
    MIRU_SO_NO_FIO();
    return guardar(titulo_mudou_, h, t);
}

HRESULT WebviewFalsa::get_DocumentTitle(LPWSTR* saida) {
    MIRU_SO_NO_FIO();
    return dar(titulo, saida);
}

void WebviewFalsa::mudar_titulo(const std::string& novo_titulo) {
    // Set first, because the event has no title in it and the handler calls get_DocumentTitle.
    titulo = novo_titulo;
    if (titulo_mudou_) titulo_mudou_->Invoke(this, nullptr);
}

bool WebviewFalsa::notificar(const std::string& titulo, const std::string& corpo) {
    if (!notificacao_) return false;
    // The notification gets the address of this webview's counter, so clicks reported later are
    // counted here.
    auto args = novo<ArgsDeNotificacao>(novo<NotificacaoFalsa>(titulo, corpo, &cliques_na_notificacao));
    notificacao_->Invoke(this, args.Get());
    return args->tratada;
}

// Only raises the event: the webview itself goes on working, and what happens next is up to the
// backend.
void WebviewFalsa::falhar_processo(COREWEBVIEW2_PROCESS_FAILED_KIND tipo) {
    if (!falha_) return;
    auto args = novo<ArgsDeFalha>(tipo);
    falha_->Invoke(this, args.Get());
}

// --- The factory ---

void FabricaFalsa::criar(const PedidoDeAmbiente& pedido, HWND pai, Pronto pronto) {
    // The request is only kept, and nothing is answered until a test calls responder. Webview and
    // controller exist already, so the test can prepare failures in them before the backend
    // receives them.
    Pedido p{pedido, pai, std::move(pronto), novo<WebviewFalsa>(estado_->fila), nullptr, nullptr};
    p.controlador = novo<ControladorFalso>(p.webview);
    estado_->pedidos.push_back(std::move(p));
}

// Forgets the environment but not the browser process, so the next answer for the folder makes a
// new environment and still joins the browser if it is running.
void FabricaFalsa::esquecer_ambiente(const std::filesystem::path& pasta) {
    estado_->esquecidas.push_back(pasta);
    estado_->ambientes.erase(pasta.wstring());
}

// Answers one request, with success or with the failure in hr. Requests with the same data folder
// share an environment, and environments made one after the other share a browser process while it
// lives.
void FabricaFalsa::responder(Estado& estado, Pedido& pedido, HRESULT hr) {
    // Moved into shared ownership because the queue's std::function needs a task that can be
    // copied.
    auto pronto = std::make_shared<Pronto>(std::move(pedido.pronto));
    pedido.pronto = nullptr;  // answered: a second answer is none
    if (!*pronto) return;
    if (SUCCEEDED(hr)) {
        const std::wstring chave = pedido.ambiente.pasta_de_dados.wstring();
        auto& ambiente = estado.ambientes[chave];
        if (!ambiente) {
            // The map does not keep a browser alive. One that is gone, or that has already exited,
            // is replaced by a new one for the same folder.
            auto navegador = estado.navegadores[chave].lock();
            if (!navegador || navegador->saiu()) {
                navegador = std::make_shared<NavegadorFalso>(pedido.ambiente.pasta_de_dados, estado.fila);
                estado.navegadores[chave] = navegador;
            }
            ambiente = novo<AmbienteFalso>(pedido.ambiente.pasta_de_dados, navegador);
        }
        pedido.ambiente_criado = ambiente;
    }
    auto ambiente = pedido.ambiente_criado;
    // Copied out so that the task holds all it needs and does not touch the request, which may
    // change before the queue runs.
    auto controlador = pedido.controlador;
    const HWND pai = pedido.pai;
    // The runtime answers later, on the UI thread.
    auto fila = estado.fila;
    (*estado.fila)([pronto, hr, ambiente, controlador, pai, fila] {
        // On failure the controller is never brought to life, so no window is made and no browser
        // process is counted.
        if (FAILED(hr)) {
            (*pronto)(hr, nullptr, nullptr);
            return;
        }
        // Comes before the answer, so that the backend receives a controller that already has its
        // window, queue and browser process and can be used inside the callback.
        controlador->nascer(ambiente, pai, fila);
        (*pronto)(S_OK, ambiente, controlador);
    });
}

}  // namespace miru::teste::webview2
