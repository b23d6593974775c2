#include "plataforma/win32/plataforma_win32.h"

#include <cmath>
#include <iterator>
#include <vector>

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "comum/log.h"
#include "comum/pasta_mudada.h"
#include "plataforma/criar.h"
#include "plataforma/variaveis.h"
#include "servicos/ambiente.h"
#include "servicos/manifesto.h"
#include "plataforma/win32/encaminhador.h"
#include "plataforma/win32/runtime_webview2.h"
#include "plataforma/win32/sem_segredos.h"
#include "plataforma/win32/texto.h"

namespace miru::plataforma::win32 {

namespace {

constexpr const wchar_t* kClasseJanela = L"MIRU.Cliente.Janela";
// Used both to create the window and to compute its frame in tamanho_externo; the two must agree
// or the client area comes out the wrong size.
constexpr DWORD kEstiloJanela = WS_OVERLAPPEDWINDOW;

PlataformaWin32* instancia = nullptr;  // one backend per process: the window procedures' way back

// Never returns 0: the callers scale and divide by the result, so a failed query falls back to 96.
UINT dpi_da_janela(HWND hwnd) {
    const UINT dpi = hwnd ? GetDpiForWindow(hwnd) : GetDpiForSystem();
    return dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
}

// The outer size of a window whose client area is `largura` x `altura` logical pixels.
SIZE tamanho_externo(double largura, double altura, UINT dpi) {
    // The call moves left and top below zero to make room for the frame, so the size is the
    // difference of the edges. 800 x 600 at 144 DPI starts as 1200 x 900 before the frame is
    // added.
    RECT r{0, 0, fisicos(largura, dpi), fisicos(altura, dpi)};
    AdjustWindowRectExForDpi(&r, kEstiloJanela, FALSE, 0, dpi);
    return {r.right - r.left, r.bottom - r.top};
}

}  // namespace

// Logical pixels are counted at 96 DPI. Halves round away from zero: 5 at 144 DPI is 7.5 and
// becomes 8.
int fisicos(double logicos, UINT dpi) {
    return static_cast<int>(std::lround(logicos * dpi / USER_DEFAULT_SCREEN_DPI));
}

PlataformaWin32::PlataformaWin32(bool exigir_webview2, std::unique_ptr<FabricaDeWebView2> fabrica)
    : fabrica_(std::move(fabrica)), runtime_conferido_(!exigir_webview2), exigir_webview2_(exigir_webview2) {
    instancia = this;
    // WebView2 runs its objects and handlers on a single-threaded apartment: the UI thread's.
    com_iniciado_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    HINSTANCE modulo = GetModuleHandleW(nullptr);
    WNDCLASSEXW oculta{};
    oculta.cbSize = sizeof oculta;
    oculta.lpfnWndProc = &PlataformaWin32::procedimento_oculto;
    oculta.hInstance = modulo;
    oculta.lpszClassName = kClasseOculta;
    RegisterClassExW(&oculta);
    WNDCLASSEXW janela{};
    janela.cbSize = sizeof janela;
    janela.lpfnWndProc = &PlataformaWin32::procedimento_da_janela;
    janela.hInstance = modulo;
    janela.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    janela.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    janela.hIcon = LoadIconW(modulo, MAKEINTRESOURCEW(32512));
    janela.lpszClassName = kClasseJanela;
    RegisterClassExW(&janela);
    // A top-level window that is never shown (not message-only: the tray menu needs a window
    // that can come to the foreground).
    oculta_ = CreateWindowExW(WS_EX_TOOLWINDOW, kClasseOculta, L"MIRU", WS_POPUP, 0, 0, 0, 0, nullptr,
                              nullptr, modulo, nullptr);
    mensagem_barra_criada_ = RegisterWindowMessageW(L"TaskbarCreated");
}

// The order matters. New tasks are refused first, as their target window is about to go. instancia
// and views_ outlive the client windows, because WM_NCDESTROY still passes through tratar_janela
// and uses both. views_ goes before COM is closed.
PlataformaWin32::~PlataformaWin32() {
    aceitando_ = false;
    if (bandeja_) {
        // The shell knows the icon by window and uID together, so it is removed while oculta_
        // still exists.
        NOTIFYICONDATAW dados{};
        dados.cbSize = sizeof dados;
        dados.hWnd = oculta_;
        dados.uID = 1;
        Shell_NotifyIconW(NIM_DELETE, &dados);
        if (bandeja_->icone_proprio) DestroyIcon(bandeja_->icone);
    }
    // Destroying a window takes it out of janelas_: walk a copy.
    std::vector<HWND> abertas;
    for (auto& [_, janela] : janelas_)
        if (janela->hwnd()) abertas.push_back(janela->hwnd());
    for (HWND hwnd : abertas) DestroyWindow(hwnd);
    parar_de_ouvir_a_rede();
    if (oculta_) DestroyWindow(oculta_);
    views_.reset();
    instancia = nullptr;
    // Only a successful CoInitializeEx, S_FALSE included, may be balanced by this call.
    if (com_iniciado_) CoUninitialize();
}

// --- UI-thread queue ---

bool PlataformaWin32::no_fio_da_ui(std::function<void()> tarefa) {
    if (!aceitando_) return false;
    {
        // The lock covers just the push; the message is posted afterwards, so whoever handles it
        // finds the task already queued.
        std::lock_guard guarda(trava_);
        tarefas_.push_back(std::move(tarefa));
    }
    return PostMessageW(oculta_, kMensagemTarefas, 0, 0) != 0;
}

// The queue is emptied under the lock but run outside it, so a task may call no_fio_da_ui without
// deadlock; what it adds waits for the next message. If two tasks are queued before the first
// message is handled, that run takes both and the second finds nothing.
void PlataformaWin32::rodar_tarefas() {
    std::deque<std::function<void()>> agora;
    {
        std::lock_guard guarda(trava_);
        agora.swap(tarefas_);
    }
    for (auto& tarefa : agora) tarefa();
}

// --- App pages and webviews (WebView2: webview2_views.h) ---

// The app's own views keep their browser data (the shell page's and the login's local storage)
// in the machine's local folder, like the accounts' profiles: an earlier version's, in the
// roaming one, is moved there once, before any view holds it.
std::filesystem::path PlataformaWin32::pasta_das_views_do_app() {
    const std::string id(manifesto::kIdDoApp);
    const auto roaming = pasta_de_dados(id);
    const auto local = pasta_local(id);
    if (!local) return roaming.value_or(pasta_temporaria() / id) / "app";
    if (!roaming || *roaming == *local) return *local / "app";
    const auto antiga = *roaming / "app";
    const auto nova = *local / "app";
    const auto mudanca = mudar_pasta(antiga, nova);
    if (!mudanca) {
        registrar("[miru] dados das paginas do app deixados em " + estreito(antiga.wstring()) + ": " + mudanca.erro());
        return antiga;  // where they still are, for this run
    }
    if (*mudanca == MudancaDePasta::mudada)
        registrar("[miru] dados das paginas do app movidos para " + estreito(nova.wstring()));
    else if (*mudanca == MudancaDePasta::ja_existia)
        registrar("[miru] dados das paginas do app deixados em " + estreito(antiga.wstring()) + ": ja existe " +
                  estreito(nova.wstring()));
    return nova;
}

ViewsWebView2& PlataformaWin32::views() {
    if (!views_) {
        views_ = std::make_unique<ViewsWebView2>(*this, fabrica_ ? std::move(fabrica_) : fabrica_do_carregador(),
                                                 pasta_das_views_do_app(),
                                                 [this](HWND hwnd) { return dpi_de(hwnd) / double(USER_DEFAULT_SCREEN_DPI); });
        if (servidor_) views_->servir_paginas(servidor_);
        if (tratador_) views_->ao_invocar(tratador_);
        if (ao_teclar_) views_->ao_teclar(ao_teclar_);
    }
    return *views_;
}

void PlataformaWin32::servir_paginas(std::function<void(const PedidoDePagina&, Responder)> servidor) {
    servidor_ = std::move(servidor);
    if (views_) views_->servir_paginas(servidor_);
}

void PlataformaWin32::ao_teclar(std::function<bool(const TeclaPressionada&)> tratador) {
    ao_teclar_ = std::move(tratador);
    if (views_) views_->ao_teclar(ao_teclar_);
}

void PlataformaWin32::ao_invocar(std::function<Resultado<json>(const Invocacao&)> tratador) {
    tratador_ = std::move(tratador);
    if (views_) views_->ao_invocar(tratador_);
}

void PlataformaWin32::encaminhar_ao_backend(const std::string& endereco, const PedidoDePagina& pedido,
                                            Responder responder) {
    encaminhar_com_wininet(endereco, pedido, std::move(responder));
}

Resultado<void> PlataformaWin32::apagar_cookies_do_backend(const std::string& endereco) {
    return apagar_cookies_com_wininet(endereco);
}

Resultado<std::shared_ptr<Webview>> PlataformaWin32::criar_webview(const std::string& rotulo_da_janela,
                                                                   const OpcoesWebview& opcoes) {
    auto dona = janela(rotulo_da_janela);
    if (!dona) return erro("janela nao encontrada: " + rotulo_da_janela);
    auto criada = views().criar(static_cast<JanelaWin32&>(*dona).hwnd(), opcoes);
    if (criada && opcoes.segue_a_janela) {
        RECT area{};
        GetClientRect(static_cast<JanelaWin32&>(*dona).hwnd(), &area);
        const double e = dpi_de(static_cast<JanelaWin32&>(*dona).hwnd()) / double(USER_DEFAULT_SCREEN_DPI);
        (*criada)->posicionar({0, 0, area.right / e, area.bottom / e});
    }
    return criada;
}

// Asking for a webview does not create views_: without it there are none to find, and emitir
// likewise drops its event.
std::shared_ptr<Webview> PlataformaWin32::webview(const std::string& rotulo) {
    return views_ ? views_->webview(rotulo) : nullptr;
}

void PlataformaWin32::emitir(const std::string& evento, const json& carga) {
    if (views_) views_->emitir(evento, carga);
}

// --- Windows ---

Resultado<std::shared_ptr<Janela>> PlataformaWin32::criar_janela(const OpcoesJanela& opcoes) {
    // Every window of the client holds webviews: without the runtime nothing can work, so the
    // seller is told what to install before the first window.
    if (!runtime_conferido_) {
        // The flag is set only after success, so a failed check is repeated at the next attempt to
        // open a window.
        if (auto runtime = exigir_runtime_webview2(); !runtime) return erro(runtime.erro());
        runtime_conferido_ = true;
    }
    if (auto existente = janela(opcoes.rotulo)) return erro("janela ja existe: " + opcoes.rotulo);
    // No window exists yet to ask for its scale, so the system's DPI serves as a first guess,
    // corrected below.
    const SIZE inicial = tamanho_externo(opcoes.largura, opcoes.altura, GetDpiForSystem());
    HWND hwnd = CreateWindowExW(0, kClasseJanela, largo(opcoes.titulo).c_str(), kEstiloJanela, CW_USEDEFAULT,
                                CW_USEDEFAULT, inicial.cx, inicial.cy, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (hwnd == nullptr) return erro("janela nao criada: " + mensagem_do_sistema(GetLastError()));
    auto janela = std::make_shared<JanelaWin32>(opcoes.rotulo, hwnd);
    // The map holds the owning pointer, the window property only a raw one, which WM_NCDESTROY
    // removes before the map entry goes. Messages sent during CreateWindowExW find no property yet
    // and get the default handling.
    janelas_[opcoes.rotulo] = janela;
    limites_[hwnd] = {opcoes.largura_minima, opcoes.altura_minima};
    SetPropW(hwnd, L"MIRU.Janela", janela.get());
    // The monitor it landed on may have another scale than the system's.
    const UINT dpi = dpi_da_janela(hwnd);
    // With the system at 96 DPI and the window on a 144 DPI monitor, a client area of 800 x 600
    // grows to 1200 x 900 physical pixels.
    const SIZE externo = tamanho_externo(opcoes.largura, opcoes.altura, dpi);
    SetWindowPos(hwnd, nullptr, 0, 0, externo.cx, externo.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return std::shared_ptr<Janela>(janela);
}

// A window already marked as destroyed counts as absent, even while its entry is still in the map.
std::shared_ptr<Janela> PlataformaWin32::janela(const std::string& rotulo) {
    auto it = janelas_.find(rotulo);
    if (it == janelas_.end() || it->second->destruida()) return nullptr;
    return it->second;
}

void JanelaWin32::mostrar() {
    // SW_SHOW keeps a minimised window minimised, as bringing forward must.
    if (hwnd_) ShowWindow(hwnd_, SW_SHOW);
}

void JanelaWin32::focar() {
    if (!hwnd_) return;
    SetForegroundWindow(hwnd_);
    // The keyboard goes on to the page the seller sees, not to the frame around it.
    if (instancia) instancia->focar_janela(hwnd_);
    else SetFocus(hwnd_);
}

void PlataformaWin32::focar_janela(HWND hwnd) {
    if (!views_ || !views_->dar_o_foco(hwnd)) SetFocus(hwnd);
}

UINT PlataformaWin32::dpi_de(HWND hwnd) const {
    auto it = dpi_.find(hwnd);
    return it != dpi_.end() ? it->second : dpi_da_janela(hwnd);
}

// DestroyWindow delivers WM_NCDESTROY before it returns, and that drops the map's reference: a
// caller without a shared_ptr of its own must not use the object afterwards.
void JanelaWin32::destruir() {
    if (hwnd_) DestroyWindow(hwnd_);
}

void PlataformaWin32::janela_destruida(const std::string& rotulo) {
    janelas_.erase(rotulo);
    // The process ends with its last window; the tray alone does not keep it running.
    if (janelas_.empty() && rodando_) PostQuitMessage(codigo_);
}

LRESULT CALLBACK PlataformaWin32::procedimento_da_janela(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* janela = static_cast<JanelaWin32*>(GetPropW(hwnd, L"MIRU.Janela"));
    if (instancia && janela) return instancia->tratar_janela(*janela, msg, wp, lp);
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT PlataformaWin32::tratar_janela(JanelaWin32& janela, UINT msg, WPARAM wp, LPARAM lp) {
    HWND hwnd = janela.hwnd();
    switch (msg) {
    case WM_GETMINMAXINFO: {
        auto it = limites_.find(hwnd);
        if (it != limites_.end() && (it->second.largura_minima > 0 || it->second.altura_minima > 0)) {
            const SIZE minimo = tamanho_externo(it->second.largura_minima, it->second.altura_minima, dpi_da_janela(hwnd));
            auto* info = reinterpret_cast<MINMAXINFO*>(lp);
            info->ptMinTrackSize = {minimo.cx, minimo.cy};
        }
        return 0;
    }
    case WM_SIZE:
        if (views_ && wp != SIZE_MINIMIZED) {
            const double e = dpi_de(hwnd) / double(USER_DEFAULT_SCREEN_DPI);
            views_->janela_redimensionada(hwnd, LOWORD(lp) / e, HIWORD(lp) / e);
        }
        return 0;
    case WM_DPICHANGED: {
        dpi_[hwnd] = HIWORD(wp);
        const auto* sugerido = reinterpret_cast<const RECT*>(lp);
        SetWindowPos(hwnd, nullptr, sugerido->left, sugerido->top, sugerido->right - sugerido->left,
                     sugerido->bottom - sugerido->top, SWP_NOZORDER | SWP_NOACTIVATE);
        // The views the layout placed keep their logical rectangle: in device pixels it changed.
        if (views_) views_->janela_mudou_de_escala(hwnd);
        return 0;
    }
    case WM_MOVE:
    case WM_MOVING:
        if (views_) views_->janela_movida(hwnd);
        return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_ACTIVATE:
        // Alt+Tab, a click on the taskbar: the keyboard goes back into the page, not the frame.
        if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp) && views_ && views_->dar_o_foco(hwnd)) return 0;
        return DefWindowProcW(hwnd, msg, wp, lp);
    case WM_SETFOCUS:
        // A restore, SetFocus on the frame: the same.
        if (views_) views_->dar_o_foco(hwnd);
        return 0;
    case WM_NCDESTROY: {
        const std::string rotulo = janela.rotulo();
        RemovePropW(hwnd, L"MIRU.Janela");
        if (views_) views_->janela_destruida(hwnd);
        limites_.erase(hwnd);
        dpi_.erase(hwnd);
        auto dona = janelas_.find(rotulo);
        std::shared_ptr<JanelaWin32> viva = dona != janelas_.end() ? dona->second : nullptr;
        janela.ao_ser_destruida();
        janela_destruida(rotulo);
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
    default:
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
}

// --- The seller's browser ---

namespace {
void abrir_com_o_comando(const std::string& comando, const std::string& endereco) {
    // One quoted argument: a quote inside would end it (a web address carries none unescaped),
    // and backslashes before the closing quote are doubled so they stay backslashes.
    if (endereco.find('"') != std::string::npos) {
        registrar("[miru] navegador nao aberto: aspas no endereco");
        return;
    }
    std::wstring argumento = largo(endereco);
    std::size_t barras = 0;
    while (barras < argumento.size() && argumento[argumento.size() - 1 - barras] == L'\\') ++barras;
    argumento.append(barras, L'\\');
    std::wstring linha = L"\"" + largo(comando) + L"\" \"" + argumento + L"\"";
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    PROCESS_INFORMATION processo{};
    if (!CreateProcessW(nullptr, linha.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &inicio, &processo)) {
        registrar("[miru] navegador nao aberto: " + mensagem_do_sistema(GetLastError()));
        return;
    }
    CloseHandle(processo.hThread);
    CloseHandle(processo.hProcess);
}
}  // namespace

void PlataformaWin32::abrir_no_navegador(const std::string& endereco) {
    const SemSegredosNoAmbiente sem_segredos;
    // A folder (a finished download's) opens in the file manager; nothing else that is not a web
    // address goes: the shell would also run a program or open a file named here.
    if (endereco.starts_with("file:")) {
        wchar_t caminho[MAX_PATH * 4] = {};
        DWORD tamanho = static_cast<DWORD>(std::size(caminho));
        const DWORD atributos = SUCCEEDED(PathCreateFromUrlW(largo(endereco).c_str(), caminho, &tamanho, 0))
                                    ? GetFileAttributesW(caminho)
                                    : INVALID_FILE_ATTRIBUTES;
        if (atributos == INVALID_FILE_ATTRIBUTES || !(atributos & FILE_ATTRIBUTE_DIRECTORY)) {
            registrar("[miru] navegador nao aberto: endereco de arquivo que nao e uma pasta");
            return;
        }
        ShellExecuteW(nullptr, L"open", caminho, nullptr, nullptr, SW_SHOWNORMAL);
        return;
    }
    // The seller's mail program for mailto: (what a page's address link means to open).
    if (!endereco.starts_with("https://") && !endereco.starts_with("http://") && !endereco.starts_with("mailto:")) {
        registrar("[miru] navegador nao aberto: endereco nao e http(s) nem mailto");
        return;
    }
    // A stand-in command (tests, support, the first-run checklist) instead of the default
    // browser, given the address as its one argument.
    if (auto comando = ler_variavel("MIRU_CLIENTE_NAVEGADOR"); comando && !comando->empty()) {
        abrir_com_o_comando(*comando, endereco);
        return;
    }
    const auto resultado = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", largo(endereco).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (resultado <= 32) registrar("[miru] navegador nao aberto: codigo " + std::to_string(resultado));
}

// --- Folders ---

namespace {
std::optional<std::filesystem::path> pasta_conhecida(REFKNOWNFOLDERID qual, const std::string& id_do_app) {
    if (id_do_app.empty()) return std::nullopt;
    wchar_t* caminho = nullptr;
    if (FAILED(SHGetKnownFolderPath(qual, KF_FLAG_DEFAULT, nullptr, &caminho))) {
        CoTaskMemFree(caminho);
        return std::nullopt;
    }
    std::filesystem::path pasta(caminho);
    CoTaskMemFree(caminho);
    return pasta / largo(id_do_app);
}
}  // namespace

std::optional<std::filesystem::path> PlataformaWin32::pasta_de_dados(const std::string& id_do_app) {
    return pasta_conhecida(FOLDERID_RoamingAppData, id_do_app);
}

// A browser's user data folder on a network drive (roaming profiles, folder redirection) is slow
// and may lose data, Microsoft warns: the profiles live in the machine's own folder.
std::optional<std::filesystem::path> PlataformaWin32::pasta_local(const std::string& id_do_app) {
    return pasta_conhecida(FOLDERID_LocalAppData, id_do_app);
}

// Returns an empty path when Windows names no folder, so callers must check for it.
std::filesystem::path PlataformaWin32::pasta_de_downloads() {
    wchar_t* pasta = nullptr;
    std::filesystem::path caminho;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_DEFAULT, nullptr, &pasta))) caminho = pasta;
    CoTaskMemFree(pasta);
    return caminho;
}

std::filesystem::path PlataformaWin32::pasta_temporaria() {
    // The error_code form does not throw; on failure a fixed folder is used instead.
    std::error_code ec;
    auto pasta = std::filesystem::temp_directory_path(ec);
    return ec ? std::filesystem::path(L"C:\\Windows\\Temp") : pasta;
}

std::string PlataformaWin32::motor_web() {
    auto versao = versao_do_runtime_webview2();
    return versao ? "WebView2 " + *versao : "WebView2 ausente (" + versao.erro() + ")";
}

// --- Loop ---

LRESULT CALLBACK PlataformaWin32::procedimento_oculto(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // While the hidden window is being created oculta_ is not yet assigned, so its first messages
    // fall through to the default handling.
    if (instancia && hwnd == instancia->oculta_) return instancia->tratar_oculta(msg, wp, lp);
    return DefWindowProcW(hwnd, msg, wp, lp);
}

int PlataformaWin32::executar() {
    if (janelas_.empty()) return codigo_;
    rodando_ = true;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    rodando_ = false;
    aceitando_ = false;
    // The seller quit (the tray, the last window): a kept update installs now, while the client
    // goes, and leaves it closed as the seller asked.
    if (codigo_ == 0) iniciar_atualizacao_pendente(false);
    return codigo_;
}

// PostQuitMessage goes to the calling thread's queue, so this belongs on the UI thread. Before
// executar runs, only the code is stored.
void PlataformaWin32::sair(int codigo) {
    codigo_ = codigo;
    if (rodando_) PostQuitMessage(codigo);
}

}  // namespace miru::plataforma::win32

namespace miru::plataforma {

Resultado<std::unique_ptr<Plataforma>> criar_plataforma(int&, char**&) {
    // Sizes are given in logical pixels and scaled per monitor (the manifest says the same).
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    // Created after the DPI setting, which must be in force before the constructor makes the first
    // window. A constructor returns no error, so a null hidden window is the sign that it failed.
    auto p = std::make_unique<win32::PlataformaWin32>();
    if (p->janela_oculta() == nullptr)
        return erro("janela de mensagens nao criada: " + win32::mensagem_do_sistema(GetLastError()));
    return std::unique_ptr<Plataforma>(std::move(p));
}

}  // namespace miru::plataforma
