"""The session end to end: the real client against the backend simulator, from an empty data
folder each time: the host's login, the page's session across restarts, a tab opened with "+",
and a revoked channel token."""
import os
import sqlite3
import stat
import time
import unittest

from apoio import Backend, TesteDesktop, esperar

EMAIL, SENHA = "vera@aurora.demo", "miru-demo-2025"
# The "+" of the tab bar, at the top right of the 1280-pixel-wide shell window.
MAIS = (1250, 22)
# The "Entrar" buttons of the login window and of the page's sign-in screen.
ENTRAR_NA_JANELA_DE_LOGIN = (229, 408)
ENTRAR_NA_PAGINA = (323, 502)
# The "..." of the first tab, then its last item.
MENU_DA_ABA = (466, 23)  # the tab now shows its number, not its id
REMOVER_E_SAIR = (358, 424)  # below the colour and quiet choices
# "Sair da conta" at the foot of the side menu (the 800-pixel-tall window).
SAIR_DA_CONTA = (215, 768)


class Sessao(TesteDesktop):
    def setUp(self):
        super().setUp()
        self.backend = Backend()
        self.addCleanup(self.backend.fechar)
        self.pasta_do_app = os.path.join(self.dados, "br.com.miru.cliente")

    def abrir(self, token=None, whatsapp=""):
        b = self.backend.enderecos
        variaveis = dict(MIRU_CLIENTE_API_URL=b["MIRU_CLIENTE_API_URL"],
                         MIRU_CLIENTE_CANAL_URL=b["MIRU_CLIENTE_CANAL_URL"],
                         MIRU_CLIENTE_URL=b["MIRU_CLIENTE_URL"] + whatsapp)
        if token:
            variaveis["MIRU_CLIENTE_TOKEN"] = token
        return self.cliente(**variaveis)

    def entrar_pelo_host(self):
        c = self.abrir()
        login = self.tela.janela("Entrar no MIRU", cliente=c)
        self.tela.esperar_laranja(login, *ENTRAR_NA_JANELA_DE_LOGIN, "o formulario da janela de login")
        self.tela.foto("sessao-login-do-host")
        self.tela.digitar(login, EMAIL, SENHA)
        casca = self.tela.janela("MIRU", 30, cliente=c)
        return c, casca

    def entrar_na_pagina(self, casca):
        # The page first asks for a session by its cookie; without one it shows its sign-in.
        self.backend.esperar_log("POST /v1/auth/refresh 401")
        self.tela.esperar_laranja(casca, *ENTRAR_NA_PAGINA, "o formulario de entrada da pagina")
        self.tela.digitar(casca, EMAIL, SENHA)
        self.backend.esperar_log("entrou pela pagina")
        self.backend.esperar_log("GET /v1/me 200")
        # The home asks for its data once the layout (tab bar, side menu) has mounted.
        self.backend.esperar_log("GET /v1/inicio")

    def test_um_login_na_janela_abre_a_casca_ja_com_a_sessao_da_pagina(self):
        marca = len(self.backend.linhas_do_log())
        c, casca = self.entrar_pelo_host()
        # The login window's page signed the page session in first; the shell finds its cookie.
        self.backend.esperar_log("entrou pela pagina", depois=marca)
        self.backend.esperar_log("POST /v1/auth/refresh 200", depois=marca)
        self.backend.esperar_log("GET /v1/me 200", depois=marca)
        linhas = self.backend.linhas_do_log()[marca:]
        self.assertFalse(any("POST /v1/auth/refresh 401" in l for l in linhas), "\n".join(linhas))
        time.sleep(1.5)  # only for the screenshot
        self.tela.foto("sessao-um-login-casca")

    def test_com_segunda_etapa_a_janela_pede_o_codigo_e_explica_o_desafio_do_canal(self):
        c = self.abrir()
        login = self.tela.janela("Entrar no MIRU", cliente=c)
        self.tela.esperar_laranja(login, *ENTRAR_NA_JANELA_DE_LOGIN, "o formulario da janela de login")
        marca = len(self.backend.linhas_do_log())
        self.tela.digitar(login, "ana@aurora.demo", SENHA)
        # The page path asks for the code: the window shows its code stage, the first box focused.
        pagina = self.backend.esperar_log("POST /v1/auth/login 200", depois=marca)
        time.sleep(1.5)  # the code stage is drawn with nothing to ask but pixels: for the screenshot and the typing
        self.tela.foto("sessao-login-codigo")
        codigo = self.backend.pedir("GET", "/totp?email=ana%40aurora.demo")["codigo"]
        self.tela.x("xdotool", "type", "--delay", "40", codigo)
        self.tela.x("xdotool", "key", "Return")
        self.backend.esperar_log("POST /v1/auth/totp 200", depois=marca)
        self.backend.esperar_log("ana@aurora.demo entrou pela pagina", depois=marca)
        # The host's own login then meets the challenge it cannot answer: the window stays, and says why.
        totp = self.backend.esperar_log("POST /v1/auth/totp 200", depois=pagina)
        self.backend.esperar_log("POST /v1/auth/login 200", depois=totp + 1)
        # Before an absence check (no shell window, no token file): a while for either to appear.
        time.sleep(2)
        self.tela.foto("sessao-login-desafio-do-canal")
        self.assertEqual(self.tela.janelas("MIRU"), [])
        self.assertNotEqual(self.tela.janelas("Entrar no MIRU"), [])
        self.assertFalse(os.path.exists(os.path.join(self.pasta_do_app, "token-canal")))

    def test_login_do_host_guarda_o_token_e_conecta_o_canal(self):
        c, _ = self.entrar_pelo_host()
        arquivo = os.path.join(self.pasta_do_app, "token-canal")
        self.assertTrue(os.path.isfile(arquivo), c.saida())
        self.assertEqual(stat.S_IMODE(os.stat(arquivo).st_mode), 0o600)
        conexoes = esperar(lambda: self.backend.pedir("GET", "/conexoes")["itens"], 30, 0.3, "o canal")
        self.assertEqual(conexoes[0]["usuarioId"], "usr-vera")
        self.assertEqual(self.tela.janelas("Entrar no MIRU"), [])
        self.tela.foto("sessao-casca-aberta")

    def test_sessao_da_pagina_sobrevive_ao_reinicio(self):
        token = self.backend.pedir("POST", "/tokens-canal", {"email": EMAIL})["tokenCanal"]
        c = self.abrir(token)
        self.entrar_na_pagina(self.tela.janela("MIRU", cliente=c))
        self.tela.foto("sessao-pagina-entrou")
        jarro = os.path.join(self.pasta_do_app, "app", "cookies-do-backend.sqlite")
        self.assertEqual(stat.S_IMODE(os.stat(jarro).st_mode), 0o600)

        c.encerrar()
        marca = len(self.backend.linhas_do_log())
        c = self.abrir(token)
        self.tela.janela("MIRU", cliente=c)
        self.backend.esperar_log("POST /v1/auth/refresh 200", depois=marca)
        self.backend.esperar_log("GET /v1/me 200", depois=marca)
        self.assertFalse(any("entrou pela pagina" in l for l in self.backend.linhas_do_log()[marca:]))
        time.sleep(1.5)  # only for the screenshot
        self.tela.foto("sessao-pagina-depois-do-reinicio")

    def cookies_de_renovacao(self):
        jarro = os.path.join(self.pasta_do_app, "app", "cookies-do-backend.sqlite")
        with sqlite3.connect(f"file:{jarro}?mode=ro", uri=True) as banco:
            return banco.execute("SELECT name FROM moz_cookies WHERE name = 'miru_renovacao'").fetchall()

    def test_sair_com_o_backend_falhando_e_reiniciar_mostra_a_entrada(self):
        b = self.backend
        token = b.pedir("POST", "/tokens-canal", {"email": EMAIL})["tokenCanal"]
        c = self.abrir(token)
        casca = self.tela.janela("MIRU", cliente=c)
        self.entrar_na_pagina(casca)
        self.assertEqual(len(self.cookies_de_renovacao()), 1)
        # The server keeps the session: its logout answers 500 and forgets nothing.
        b.pedir("POST", "/falhas", {"metodo": "POST", "caminho": "/v1/auth/logout"})
        time.sleep(1)
        marca = len(b.linhas_do_log())
        self.tela.clicar(casca, *SAIR_DA_CONTA)
        time.sleep(0.7)
        self.tela.foto("sessao-sair-pergunta")
        # The question opens on "Cancelar": Tab to "Sair da conta".
        self.tela.x("xdotool", "key", "Tab")
        self.tela.x("xdotool", "key", "Return")
        b.esperar_log("POST /v1/auth/logout 500", depois=marca)
        self.tela.esperar_laranja(casca, *ENTRAR_NA_PAGINA, "a entrada da pagina depois de sair")
        # The host dropped the refresh cookie the server still honours.
        esperar(lambda: self.cookies_de_renovacao() == [], 10, 0.2, "o cookie de renovacao apagado")

        # The seller closes the client, the next one opens it on this machine.
        self.tela.pedir_fechamento(casca)
        c.esperar_fim()
        marca = len(b.linhas_do_log())
        c = self.abrir(token)
        casca = self.tela.janela("MIRU", cliente=c)
        self.tela.esperar_laranja(casca, *ENTRAR_NA_PAGINA, "a entrada da pagina depois do reinicio")
        time.sleep(3)
        self.tela.foto("sessao-sair-com-falha-reinicio")
        linhas = b.linhas_do_log()[marca:]
        self.assertEqual([l for l in linhas if "POST /v1/auth/refresh 200" in l or "GET /v1/me 200" in l], [],
                         "\n".join(linhas))

    def test_mais_abre_uma_aba_que_fica_no_ar_e_responde(self):
        b = self.backend
        token = b.pedir("POST", "/tokens-canal", {"email": EMAIL})["tokenCanal"]
        c = self.abrir(token, "?inicio=qr&escanearApos=6000&painel=0")
        casca = self.tela.janela("MIRU", cliente=c)
        esperar(lambda: b.pedir("GET", "/conexoes")["itens"], 30, 0.3, "o canal conectado")
        self.entrar_na_pagina(casca)
        time.sleep(1)  # the tab bar's "+" is drawn a moment after the home asks for its data: only pixels say when
        self.tela.clicar(casca, *MAIS)

        qr = b.esperar_mensagem(lambda m: m.get("tipo") == "qr", o_que="o qr da aba nova")
        conta = qr["mensagem"]["contaId"]
        time.sleep(1.5)  # "+" opened the conversation: the account's page shows over its area
        self.tela.foto("sessao-aba-qr")
        b.esperar_mensagem(lambda m: "ATIVA" in str(m), 60, o_que="status ATIVA", contaId=conta, tipo="status")
        esperar(lambda: f"[miru][casca] aba {conta}: no_ar" in c.saida(), 20, 0.2,
                "a aba no ar: " + c.saida()[-600:])
        self.tela.foto("sessao-aba-no-ar")

        resultado = b.resposta(b.comando(conta, "enviarTexto",
                                         {"destino": "5511999990000@c.us", "texto": "Oi do teste"}))
        self.assertIsInstance(resultado, dict, resultado)
        self.assertNotIn("erro", resultado, resultado)

        # "Remover e sair do WhatsApp" from the tab's menu deletes the account's profile folder.
        pasta = os.path.join(self.pasta_do_app, "sessoes", conta)
        self.assertTrue(os.path.isdir(pasta))
        # The page's menu and its question open with nothing to ask but pixels: a pause before
        # each click, key and screenshot.
        self.tela.clicar(casca, *MENU_DA_ABA)
        time.sleep(0.7)
        self.tela.foto("sessao-menu-da-aba")
        self.tela.clicar(casca, *REMOVER_E_SAIR)
        # It deletes the number's login, so the page asks first: Tab from "Cancelar" to the confirm.
        time.sleep(0.7)
        self.tela.foto("sessao-remover-pergunta")
        self.tela.x("xdotool", "key", "Tab")
        self.tela.x("xdotool", "key", "Return")
        esperar(lambda: not os.path.exists(pasta), 20, 0.2, "a pasta da conta apagada: " + c.saida()[-800:])
        self.tela.foto("sessao-aba-removida")

        # A command for the removed account finds no webview, and says so.
        b.comando(conta, "enviarTexto", {"destino": "5511999990000@c.us", "texto": "depois"})
        esperar(lambda: f"[miru] ExecuteScript sem webview da conta {conta}; chamada ignorada" in c.saida(),
                20, 0.2, "o log do comando sem webview")

    def test_token_revogado_apaga_o_token_e_o_proximo_inicio_pede_login(self):
        c, _ = self.entrar_pelo_host()
        arquivo = os.path.join(self.pasta_do_app, "token-canal")
        esperar(lambda: self.backend.pedir("GET", "/conexoes")["itens"], 30, 0.3, "o canal conectado")
        self.assertEqual(self.backend.pedir("POST", "/revogar", {"email": EMAIL})["fechadas"], 1)
        esperar(lambda: not os.path.exists(arquivo), 20, 0.2, "token-canal apagado")
        c.encerrar()

        c = self.abrir()
        self.tela.janela("Entrar no MIRU", cliente=c)
        self.assertEqual(self.tela.janelas("MIRU"), [])
        self.tela.foto("sessao-login-depois-da-revogacao")


if __name__ == "__main__":
    unittest.main(verbosity=2)
