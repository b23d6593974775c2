// The seam's behaviours, the same body for every backend (tabela.h says how a backend joins).
#include "tabela.h"

#include "servicos/arquivos_embutidos.h"

namespace miru::teste::costura {

using plataforma::ItemDeMenu;
using Tipo = ItemMostrado::Tipo;

void PrintTo(const ItemMostrado& item, std::ostream* saida) {
    const char* tipo = item.tipo == Tipo::item ? "item" : item.tipo == Tipo::titulo ? "titulo" : "separador";
    *saida << tipo << " \"" << item.texto << "\"";
}

std::string nome_do_backend(const ::testing::TestParamInfo<Backend>& info) { return info.param.nome; }
void PrintTo(const Backend& backend, std::ostream* saida) { *saida << backend.nome; }

void Costura::SetUp() {
    linha = GetParam().criar();
    ASSERT_TRUE(linha) << "backend " << GetParam().nome << " nao pode rodar aqui";
}

void Costura::TearDown() {
    if (!linha) return;
    // The windows go before their backend does (a toolkit's late signals find nobody then).
    for (const char* rotulo : {"casca", "login"})
        if (auto janela = linha->plataforma().janela(rotulo)) janela->destruir();
    linha->rodar_pendentes();
    linha.reset();
}

namespace {

std::string png_do_icone() {
    for (const auto& icone : icones_do_app())
        if (icone.caminho.ends_with("32x32.png")) return descomprimir(icone).value_or("");
    return {};
}

std::vector<ItemMostrado> esperado(const Linha& linha, const std::string& dica, const std::vector<ItemDeMenu>& itens) {
    std::vector<ItemMostrado> r;
    if (linha.dica_abre_o_menu()) r.push_back({Tipo::titulo, dica});
    for (const auto& item : itens) {
        if (item.id.empty() && item.texto.empty()) r.push_back({Tipo::separador, ""});
        else r.push_back({item.id.empty() ? Tipo::titulo : Tipo::item, item.texto});
    }
    return r;
}

// An account view on the row's page, in the shell's window.
plataforma::OpcoesWebview vista_de_conta(Linha& linha, std::string rotulo) {
    plataforma::OpcoesWebview opcoes;
    opcoes.rotulo = std::move(rotulo);
    opcoes.url = linha.endereco_de_pagina();
    opcoes.retangulo = {240, 48, 560, 552};
    return opcoes;
}

Resultado<std::shared_ptr<plataforma::Webview>> janela_com_vista(Linha& linha) {
    if (auto janela = linha.plataforma().criar_janela({"casca", "MIRU", 800, 600, 0, 0}); !janela)
        return erro(janela.erro());
    return linha.plataforma().criar_webview("casca", vista_de_conta(linha, "5511999990000"));
}

}  // namespace

// The unread count rides on an account page's title: each change reaches ao_mudar_titulo.
// What fails says so in words a page can show.
TEST_P(Costura, FalhasDeCriacaoEmPortugues) {
    auto& p = linha->plataforma();
    const auto opcoes = vista_de_conta(*linha, "5511");
    auto sem_janela = p.criar_webview("casca", opcoes);
    ASSERT_FALSE(sem_janela.ok());
    EXPECT_EQ(sem_janela.erro(), "janela nao encontrada: casca");
    ASSERT_TRUE(p.criar_janela({"casca", "MIRU", 800, 600, 0, 0}).ok());
    auto de_novo = p.criar_janela({"casca", "MIRU", 800, 600, 0, 0});
    ASSERT_FALSE(de_novo.ok());
    EXPECT_EQ(de_novo.erro(), "janela ja existe: casca");
    ASSERT_TRUE(p.criar_webview("casca", opcoes).ok());
    auto repetida = p.criar_webview("casca", opcoes);
    ASSERT_FALSE(repetida.ok());
    EXPECT_EQ(repetida.erro(), "webview ja existe: 5511");
}

TEST_P(Costura, TituloDaPaginaChegaAoMudarTitulo) {
    auto view = janela_com_vista(*linha);
    ASSERT_TRUE(view.ok()) << view.erro();
    std::vector<std::string> titulos;
    ASSERT_TRUE((*view)->ao_mudar_titulo([&](const std::string& t) { titulos.push_back(t); }).ok());
    for (const std::string titulo : {"(3) WhatsApp", "WhatsApp"}) {
        linha->pagina_muda_o_titulo(**view, titulo);
        EXPECT_TRUE(linha->esperar([&] { return !titulos.empty() && titulos.back() == titulo; }))
            << "ultimo titulo recebido: " << (titulos.empty() ? "(nenhum)" : titulos.back());
    }
}

// Every document the top frame commits is told, a reload of the same address too: what the page
// had running belongs to the document that is gone.
TEST_P(Costura, DocumentoNovoEAvisadoTambemNaRecarga) {
    auto view = janela_com_vista(*linha);
    ASSERT_TRUE(view.ok()) << view.erro();
    int documentos = 0;
    ASSERT_TRUE((*view)->ao_novo_documento([&] { ++documentos; }).ok());
    ASSERT_TRUE(linha->esperar([&] { return !(*view)->endereco_confirmado().empty(); }));
    const int antes = documentos;
    (*view)->recarregar();
    EXPECT_TRUE(linha->esperar([&] { return documentos > antes; }));
}

// The window's title is what the desktop shows, accents included.
TEST_P(Costura, DefinirTituloMudaOTituloMostrado) {
    auto& p = linha->plataforma();
    auto janela = p.criar_janela({"casca", "MIRU", 800, 600, 0, 0});
    ASSERT_TRUE(janela.ok()) << janela.erro();
    EXPECT_EQ(linha->titulo_mostrado("casca"), "MIRU");
    for (const std::string titulo : {"MIRU (5)", "MIRU — Número 2", "MIRU"}) {
        (*janela)->definir_titulo(titulo);
        linha->esperar([&] { return linha->titulo_mostrado("casca") == titulo; });
        EXPECT_EQ(linha->titulo_mostrado("casca"), titulo);
    }
}

// The tray's menu follows the numbers: separators, headings that cannot be chosen, and the items,
// in order; nothing to update before the tray exists.
TEST_P(Costura, AtualizarBandejaMudaOMenuMostrado) {
    auto& p = linha->plataforma();
    ASSERT_TRUE(p.criar_janela({"casca", "MIRU", 800, 600, 0, 0}).ok());
    EXPECT_FALSE(p.atualizar_bandeja("MIRU", {{"abrir", "Abrir o MIRU"}}).ok());
    const std::vector<ItemDeMenu> inicial{{"abrir", "Abrir o MIRU"}, {"sair", "Fechar o MIRU"}};
    auto criada = p.criar_bandeja({"principal", "MIRU", png_do_icone(), inicial, [](const std::string&) {}});
    ASSERT_TRUE(criada.ok()) << criada.erro();
    const std::vector<ItemDeMenu> numeros{{"", "Numeros"},       {"conta:a", "Loja Centro (2)"},
                                          {"conta:b", "Suporte — caiu"}, {"", ""},
                                          {"abrir", "Abrir o MIRU"}, {"sair", "Fechar o MIRU"}};
    for (const auto& [dica, itens] : {std::pair{std::string("MIRU (2)"), numeros}, std::pair{std::string("MIRU"), inicial}}) {
        auto atualizada = p.atualizar_bandeja(dica, itens);
        ASSERT_TRUE(atualizada.ok()) << atualizada.erro();
        const auto mostrar = esperado(*linha, dica, itens);
        linha->esperar([&] { return linha->menu_mostrado() == mostrar; });
        EXPECT_EQ(linha->menu_mostrado(), mostrar);
    }
}

}  // namespace miru::teste::costura
