// The Windows backend's windows, tray, notifications and UI-thread queue, on real Win32 (Wine
// here): sizes in logical pixels, the end of the loop with the last window, the tray's items as
// the shell delivers them, and the seller's browser refused anything but a web address.
#include "plataforma/win32/plataforma_win32.h"

#include <shlwapi.h>

#include <thread>

#include <gtest/gtest.h>

#include "apoio/apoio.h"
#include "apoio/captura_de_log.h"
#include "auth/armazem.h"
#include "main/bandeja.h"
#include "plataforma/win32/icone_png.h"
#include "plataforma/variaveis.h"
#include "servicos/arquivos_embutidos.h"
#include "servicos/janelas.h"
#include "webview/origem.h"

namespace miru::plataforma::win32 {
namespace {

OpcoesJanela opcoes(const std::string& rotulo, double largura = 460, double altura = 580) {
    return {rotulo, "Entrar no MIRU", largura, altura, 380, 480};
}

SIZE externo(double largura, double altura, UINT dpi) {
    RECT r{0, 0, fisicos(largura, dpi), fisicos(altura, dpi)};
    AdjustWindowRectExForDpi(&r, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
    return {r.right - r.left, r.bottom - r.top};
}

HWND hwnd_de(Plataforma& p, const std::string& rotulo) {
    auto janela = std::dynamic_pointer_cast<JanelaWin32>(p.janela(rotulo));
    return janela ? janela->hwnd() : nullptr;
}

TEST(JanelasWin32, PixelsLogicosPorDpi) {
    struct Caso {
        double logicos;
        UINT dpi;
        int fisicos;
    };
    for (const auto& caso : {Caso{460, 96, 460}, Caso{460, 120, 575}, Caso{580, 144, 870}, Caso{1280, 192, 2560},
                             Caso{1, 144, 2}}) {
        EXPECT_EQ(fisicos(caso.logicos, caso.dpi), caso.fisicos) << caso.logicos << " @ " << caso.dpi;
    }
}

TEST(JanelasWin32, TamanhoTituloEMinimo) {
    PlataformaWin32 p(false);
    ASSERT_TRUE(p.criar_janela(opcoes("login")).ok());
    HWND hwnd = hwnd_de(p, "login");
    ASSERT_NE(hwnd, nullptr);
    const UINT dpi = GetDpiForWindow(hwnd);
    RECT cliente{};
    GetClientRect(hwnd, &cliente);
    EXPECT_EQ(cliente.right, fisicos(460, dpi));
    EXPECT_EQ(cliente.bottom, fisicos(580, dpi));
    wchar_t titulo[64]{};
    GetWindowTextW(hwnd, titulo, 64);
    EXPECT_STREQ(titulo, L"Entrar no MIRU");
    MINMAXINFO info{};
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    const SIZE minimo = externo(380, 480, dpi);
    EXPECT_EQ(info.ptMinTrackSize.x, minimo.cx);
    EXPECT_EQ(info.ptMinTrackSize.y, minimo.cy);
    EXPECT_FALSE(IsWindowVisible(hwnd));  // shown only when asked

    auto outra = p.criar_janela(opcoes("login"));
    ASSERT_FALSE(outra.ok());
    EXPECT_EQ(outra.erro(), "janela ja existe: login");
}

TEST(JanelasWin32, UltimaJanelaFechadaEncerraComZero) {
    PlataformaWin32 p(false);
    ASSERT_TRUE(p.criar_janela(opcoes("login")).ok());
    ASSERT_TRUE(p.criar_janela(opcoes("casca", 1280, 800)).ok());
    HWND casca = hwnd_de(p, "casca");
    p.no_fio_da_ui([&] {
        p.janela("login")->destruir();
        EXPECT_FALSE(p.janela("login"));
        EXPECT_TRUE(p.janela("casca"));
        PostMessageW(casca, WM_CLOSE, 0, 0);  // the close button: the window closes, not hides
    });
    EXPECT_EQ(p.executar(), 0);
    EXPECT_FALSE(p.janela("casca"));
    EXPECT_FALSE(IsWindow(casca));
    EXPECT_FALSE(p.no_fio_da_ui([] {}));  // the loop has ended: no more work is taken
}

TEST(JanelasWin32, FilaDaUiNaOrdemDeCadaFio) {
    PlataformaWin32 p(false);
    ASSERT_TRUE(p.criar_janela(opcoes("casca")).ok());
    const DWORD fio_da_ui = GetCurrentThreadId();
    std::vector<std::pair<int, int>> rodadas;
    bool fora_do_fio = false;
    std::vector<std::thread> fios;
    for (int f = 0; f < 3; ++f)
        fios.emplace_back([&, f] {
            for (int i = 0; i < 50; ++i)
                p.no_fio_da_ui([&, f, i] {
                    fora_do_fio |= GetCurrentThreadId() != fio_da_ui;
                    rodadas.emplace_back(f, i);
                    if (rodadas.size() == 150) p.janela("casca")->destruir();
                });
        });
    for (auto& fio : fios) fio.join();
    EXPECT_EQ(p.executar(), 0);
    EXPECT_FALSE(fora_do_fio);
    ASSERT_EQ(rodadas.size(), 150u);
    int proximo[3] = {0, 0, 0};
    for (auto [f, i] : rodadas) EXPECT_EQ(i, proximo[f]++) << "fio " << f;
}

// The tray's icon from the app's PNG (a test program has no icon resource of its own, so this is
// the path its tray takes): the requested size, the transparency kept; no image, no icon.
TEST(BandejaWin32, IconeDoPng) {
    PlataformaWin32 p(false);  // COM on this thread
    std::string png;
    for (const auto& icone : icones_do_app())
        if (icone.caminho.ends_with("32x32.png")) png = descomprimir(icone).value_or("");
    ASSERT_FALSE(png.empty());
    for (const int lado : {16, 20, 32, 48}) {
        HICON icone = icone_de_png(png, lado);
        ASSERT_NE(icone, nullptr) << lado;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icone, &info));
        BITMAP cor{};
        GetObjectW(info.hbmColor, sizeof cor, &cor);
        EXPECT_EQ(cor.bmWidth, lado);
        EXPECT_EQ(cor.bmHeight, lado);
        EXPECT_EQ(cor.bmBitsPixel, 32);
        // The corner of the round icon is transparent.
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(lado) * lado);
        BITMAPINFO formato{};
        formato.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        formato.bmiHeader.biWidth = lado;
        formato.bmiHeader.biHeight = -lado;  // top-down
        formato.bmiHeader.biPlanes = 1;
        formato.bmiHeader.biBitCount = 32;
        formato.bmiHeader.biCompression = BI_RGB;
        HDC dc = GetDC(nullptr);
        ASSERT_EQ(GetDIBits(dc, info.hbmColor, 0, lado, pixels.data(), &formato, DIB_RGB_COLORS), lado);
        ReleaseDC(nullptr, dc);
        EXPECT_EQ(pixels.front() >> 24, 0u) << lado;
        EXPECT_NE(pixels[pixels.size() / 2] >> 24, 0u) << lado;
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icone);
    }
    EXPECT_EQ(icone_de_png("nao e png", 16), nullptr);
    EXPECT_EQ(icone_de_png(png.substr(0, png.size() / 2), 16), nullptr);
    EXPECT_EQ(icone_de_png("", 16), nullptr);
}

// Opens the tray's menu as the shell does on a right click of the icon, and clicks the item at
// `posicao` with the mouse, once `enquanto_aberto` ran with the menu on screen.
void clicar_no_menu(PlataformaWin32& p, int posicao, std::function<void()> enquanto_aberto = {}) {
    p.no_fio_da_ui([posicao, enquanto_aberto] {
        if (enquanto_aberto) enquanto_aberto();
        HWND popup = FindWindowW(L"#32768", nullptr);
        auto* menu = popup ? reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0)) : nullptr;
        RECT r{};
        if (menu == nullptr || !GetMenuItemRect(nullptr, menu, static_cast<UINT>(posicao), &r)) {
            ADD_FAILURE() << "o menu da bandeja nao abriu";
            EndMenu();
            return;
        }
        SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        INPUT clique[2]{};
        clique[0].type = clique[1].type = INPUT_MOUSE;
        clique[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        clique[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, clique, sizeof(INPUT));
    });
    // A menu nobody closes would hold the test in its loop.
    const UINT_PTR guarda = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
    SendMessageW(p.janela_oculta(), PlataformaWin32::kMensagemBandeja, 0,
                 MAKELPARAM(WM_CONTEXTMENU, PlataformaWin32::kIdDoIconeDaBandeja));
    KillTimer(nullptr, guarda);
}

std::string png_32() {
    for (const auto& icone : icones_do_app())
        if (icone.caminho.ends_with("32x32.png")) return descomprimir(icone).value_or("");
    return "";
}

// The tray's items reach the host as the seller clicks them in the menu, through the same
// handler the client installs.
TEST(BandejaWin32, AbrirTrazAJanelaESairEncerra) {
    PlataformaWin32 p(false);
    ASSERT_TRUE(p.criar_janela(opcoes("login")).ok());
    auto criada = bandeja::criar(p, icones_do_app());
    ASSERT_TRUE(criada.ok()) << criada.erro();
    auto de_novo = bandeja::criar(p, icones_do_app());
    EXPECT_FALSE(de_novo.ok());
    HWND login = hwnd_de(p, "login");
    bool visivel_antes_de_sair = false;
    p.no_fio_da_ui([&] {
        clicar_no_menu(p, 0);  // "abrir"
        visivel_antes_de_sair = IsWindowVisible(login);
        clicar_no_menu(p, 1);  // "sair"
    });
    EXPECT_EQ(p.executar(), 0);
    EXPECT_TRUE(visivel_antes_de_sair);
    EXPECT_FALSE(IsWindow(login));
}

// The tray's menu is made again from the latest items each time it opens; the item chosen is the
// one clicked, also when the list changed while the menu was open.
TEST(BandejaWin32, OItemEscolhidoEOClicadoNoMenu) {
    PlataformaWin32 p(false);
    auto antes = p.atualizar_bandeja("MIRU", {});
    ASSERT_FALSE(antes.ok());
    EXPECT_EQ(antes.erro(), "a bandeja ainda nao existe");
    EXPECT_EQ(p.menu_da_bandeja(), nullptr);
    std::vector<std::string> escolhidos;
    ASSERT_TRUE(p.criar_bandeja({"principal", "MIRU", png_32(), {{"abrir", "Abrir o MIRU"}},
                                 [&](const std::string& id) { escolhidos.push_back(id); }})
                    .ok());
    const std::vector<ItemDeMenu> um_numero{{"", "Numeros"}, {"conta:a", "Loja (2)"}, {"", ""},
                                            {"registros", "Abrir a pasta de registros"}, {"sair", "Fechar o MIRU"}};
    ASSERT_TRUE(p.atualizar_bandeja("MIRU (2)", um_numero).ok());
    for (int posicao : {1, 3, 4}) clicar_no_menu(p, posicao);  // a heading's or a separator's click closes nothing
    EXPECT_EQ(escolhidos, (std::vector<std::string>{"conta:a", "registros", "sair"}));

    // A number comes on while the menu is open: the click is still on what the seller saw.
    escolhidos.clear();
    clicar_no_menu(p, 3, [&] {
        ASSERT_TRUE(p.atualizar_bandeja("MIRU (2)", {{"", "Numeros"}, {"conta:b", "Caixa"}, {"conta:a", "Loja (2)"},
                                                     {"", ""}, {"registros", "Abrir a pasta de registros"},
                                                     {"sair", "Fechar o MIRU"}})
                        .ok());
    });
    EXPECT_EQ(escolhidos, (std::vector<std::string>{"registros"}));
}

TEST(BandejaWin32, IconePadraoAusente) {
    PlataformaWin32 p(false);
    OpcoesBandeja opcoes{"principal", "MIRU", "", {}, nullptr};
    // The test program carries no icon 32512 and no PNG is given.
    auto r = p.criar_bandeja(opcoes);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erro(), "icone padrao ausente");
}

TEST(BandejaWin32, AvisoEOCliqueNele) {
    {
        PlataformaWin32 sem_bandeja(false);
        teste::CapturaDeLog log;
        sem_bandeja.notificar("MIRU atualizado", "A versao 0.2.0 sera usada no proximo inicio.", [] {});
        EXPECT_TRUE(log.tem("[miru] aviso nao mostrado: sem icone na bandeja"));
    }
    PlataformaWin32 p(false);
    ASSERT_TRUE(p.criar_janela(opcoes("casca")).ok());
    auto criada = bandeja::criar(p, icones_do_app());
    ASSERT_TRUE(criada.ok()) << criada.erro();
    std::vector<std::string> clicados;
    teste::CapturaDeLog log;
    p.notificar("O numero 1 saiu do ar", "a", [&] { clicados.push_back("1"); });
    p.notificar("O numero 2 saiu do ar", "b", [&] { clicados.push_back("2"); });
    EXPECT_TRUE(log.linhas().empty()) << log.linhas().front();
    auto shell = [&](UINT evento) { SendMessageW(p.janela_oculta(), PlataformaWin32::kMensagemBandeja, 0, MAKELPARAM(evento, 1)); };
    // The shell shows them one after the other: each click opens its own notice's account.
    shell(NIN_BALLOONSHOW);
    shell(NIN_BALLOONUSERCLICK);
    shell(NIN_BALLOONUSERCLICK);  // already taken
    shell(NIN_BALLOONSHOW);
    shell(NIN_BALLOONUSERCLICK);
    EXPECT_EQ(clicados, (std::vector<std::string>{"1", "2"}));
    // A notice that timed out is not clickable later, nor does its click go to a newer one.
    p.notificar("Nao foi possivel atualizar", "Vamos tentar de novo mais tarde.", [&] { clicados.push_back("3"); });
    shell(NIN_BALLOONSHOW);
    shell(NIN_BALLOONTIMEOUT);
    p.notificar("O numero 4 saiu do ar", "d", [&] { clicados.push_back("4"); });
    shell(NIN_BALLOONSHOW);
    shell(NIN_BALLOONUSERCLICK);
    EXPECT_EQ(clicados, (std::vector<std::string>{"1", "2", "4"}));
}

TEST(NavegadorWin32, SoEnderecosDaWeb) {
    PlataformaWin32 p(false);
    teste::CapturaDeLog log;
    for (const char* endereco : {"file:///C:/Windows/notepad.exe", "C:\\Windows\\notepad.exe", "notepad",
                                 "javascript:alert(1)", "ms-settings:", ""})
        p.abrir_no_navegador(endereco);
    EXPECT_EQ(log.comecando_com("[miru] navegador nao aberto: ").size(), 6u);
    // A file: address opens only a folder (a finished download's), never a program.
    EXPECT_TRUE(log.tem("[miru] navegador nao aberto: endereco de arquivo que nao e uma pasta"));
}

// The support stand-in for the default browser: the address as its one argument, the secrets
// not in its environment (the stand-in, the fake installer, writes its command line and the token
// it sees).
TEST(NavegadorWin32, ComandoNoLugarDoNavegador) {
    PlataformaWin32 p(false);
    teste::PastaTemporaria pasta;
    teste::Ambiente ambiente;
    wchar_t programa[MAX_PATH]{};
    GetModuleFileNameW(nullptr, programa, MAX_PATH);
    const auto saida = pasta / "linha";
    ambiente.definir("MIRU_CLIENTE_NAVEGADOR", estreito((std::filesystem::path(programa).parent_path() /
                                                          L"instalador-falso.exe").wstring()));
    ambiente.definir("MIRU_TESTE_SAIDA_DO_INSTALADOR", estreito(saida.wstring()));
    ambiente.definir("MIRU_CLIENTE_TOKEN", "tok-secreto");
    teste::CapturaDeLog log;
    p.abrir_no_navegador("https://loja.exemplo/produto?id=7&x=a b\\");
    ASSERT_TRUE(teste::ate_que([&] { return std::filesystem::exists(saida) && std::filesystem::file_size(saida) > 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string bruta = teste::ler(saida);
    const std::string linha =
        estreito(std::wstring(reinterpret_cast<const wchar_t*>(bruta.data()), bruta.size() / sizeof(wchar_t)));
    EXPECT_NE(linha.find("\"https://loja.exemplo/produto?id=7&x=a b\\\\\""), std::string::npos) << linha;
    EXPECT_EQ(linha.find("tok-secreto"), std::string::npos) << linha;
    EXPECT_EQ(ler_variavel("MIRU_CLIENTE_TOKEN"), "tok-secreto");  // ours again once it started
    p.abrir_no_navegador("https://x/\"");
    EXPECT_TRUE(log.tem("[miru] navegador nao aberto: aspas no endereco"));
}

// A folder's address (a download's, the log folder) is one the shell reads back as that folder.
TEST(NavegadorWin32, PastaComoEnderecoDeArquivo) {
    teste::PastaTemporaria pasta;
    const std::string endereco = webview::endereco_de_arquivo(pasta.caminho());
    EXPECT_TRUE(endereco.starts_with("file:///")) << endereco;
    wchar_t caminho[MAX_PATH * 4]{};
    DWORD tamanho = static_cast<DWORD>(std::size(caminho));
    ASSERT_TRUE(SUCCEEDED(PathCreateFromUrlW(largo(endereco).c_str(), caminho, &tamanho, 0))) << endereco;
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(caminho), pasta.caminho())) << endereco;
}

// The data files land in the user's roaming application-data folder (the test prefix's own).
TEST(PastaDeDadosWin32, AppDataDoUsuario) {
    if (!ler_variavel("MIRU_WINE_PREFIXO_PROPRIO")) GTEST_SKIP() << "writes to %APPDATA%: only in the test prefix";
    PlataformaWin32 p(false);
    EXPECT_EQ(p.pasta_de_dados(""), std::nullopt);
    const auto pasta = p.pasta_de_dados("br.com.miru.cliente");
    ASSERT_TRUE(pasta);
    const auto appdata = ler_variavel("APPDATA");
    ASSERT_TRUE(appdata);
    EXPECT_EQ(*pasta, std::filesystem::path(largo(*appdata)) / L"br.com.miru.cliente");
    std::filesystem::remove_all(*pasta);
    auth::guardar_token(pasta, "tok-windows");
    const std::string id = auth::obter_id_local(pasta);
    EXPECT_EQ(teste::ler(*pasta / "token-canal"), "tok-windows");
    EXPECT_EQ(teste::ler(*pasta / "id-local"), id);
    EXPECT_EQ(auth::ler_token_guardado(pasta), "tok-windows");
    EXPECT_EQ(auth::obter_id_local(pasta), id);
    std::filesystem::remove_all(*pasta);
}

}  // namespace
}  // namespace miru::plataforma::win32
