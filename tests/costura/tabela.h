#pragma once
// The seam's behaviour table: one body per behaviour (tabela.test.cpp), run against every backend
// this build has (simulada always; GTK under an X server in the Linux build; Win32 under Wine in
// the Windows build). A backend joins with a Linha (how to act as its page and how to read back
// what its system shows) and one INSTANTIATE_TEST_SUITE_P; a behaviour joins with one TEST_P,
// adding to Linha only what it must act on or read back.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plataforma/plataforma.h"

namespace miru::teste::costura {

// One entry of the tray's menu as the system shows it.
struct ItemMostrado {
    enum class Tipo { item, titulo, separador };  // titulo: shown, never chosen
    Tipo tipo;
    std::string texto;
    bool operator==(const ItemMostrado&) const = default;
};
void PrintTo(const ItemMostrado& item, std::ostream* saida);

class Linha {
public:
    virtual ~Linha() = default;
    virtual plataforma::Plataforma& plataforma() = 0;

    // --- Acting as the page and the machine ---
    // An address whose page this backend shows in an account-like child view.
    virtual std::string endereco_de_pagina() = 0;
    // The page in `view` sets its document title (waiting first, where the backend must, for its
    // document to be there).
    virtual void pagina_muda_o_titulo(plataforma::Webview& view, const std::string& titulo) = 0;
    // Runs the backend's event loop until `pronto` holds (true) or a few seconds pass (false).
    virtual bool esperar(const std::function<bool()>& pronto) = 0;
    // Runs what the backend's loop has pending now, and returns.
    virtual void rodar_pendentes() = 0;

    // --- Reading back what the system shows ---
    virtual std::string titulo_mostrado(const std::string& rotulo_da_janela) = 0;
    virtual std::vector<ItemMostrado> menu_mostrado() = 0;
    // Where the desktop shows no tooltip (GTK's indicators), the tooltip heads the menu instead.
    virtual bool dica_abre_o_menu() const = 0;
};

struct Backend {
    std::string nome;
    std::function<std::unique_ptr<Linha>()> criar;
};

class Costura : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<Linha> linha;
};

void PrintTo(const Backend& backend, std::ostream* saida);
// For INSTANTIATE_TEST_SUITE_P's names.
std::string nome_do_backend(const ::testing::TestParamInfo<Backend>& info);

}  // namespace miru::teste::costura
