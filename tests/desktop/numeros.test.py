"""The numbers at a glance, end to end: the unread count of an account page on its tab, in the
window's title and in the tray; a number that drops raises one desktop notification whose click
brings its tab back; the page's bar when the backend channel is down for 15 s, and when the
backend refuses the session."""
import time
import unittest

from apoio import TesteComBarramento, esperar, retransmissor_do_canal

EMAIL, SENHA = "vera@aurora.demo", "miru-demo-2025"
ENTRAR_NA_PAGINA = (323, 502)
# A point of the conversation area (right of the 248-pixel menu, below the 49-pixel tab bar)
# inside the simulated page's green band, which only its QR screen has.
NA_AREA = (748, 149)
# The body of the first tab.
PRIMEIRA_ABA = (300, 24)
# A point of the top strip of the right-hand side: the channel bar when shown, else the tab bar.
NA_FAIXA = (900, 12)


class Numeros(TesteComBarramento):
    def abrir(self, canal=None, whatsapp=""):
        b = self.backend
        token = b.pedir("POST", "/tokens-canal", {"email": EMAIL})["tokenCanal"]
        c = self.cliente(MIRU_CLIENTE_TOKEN=token,
                         MIRU_CLIENTE_API_URL=b.enderecos["MIRU_CLIENTE_API_URL"],
                         MIRU_CLIENTE_CANAL_URL=canal or b.enderecos["MIRU_CLIENTE_CANAL_URL"],
                         MIRU_CLIENTE_URL=b.enderecos["MIRU_CLIENTE_URL"] + whatsapp,
                         DBUS_SESSION_BUS_ADDRESS=self.barramento.endereco)
        marca = len(b.linhas_do_log())
        casca = self.tela.janela("MIRU", cliente=c)
        esperar(lambda: b.pedir("GET", "/conexoes")["itens"], 30, 0.3, "o canal conectado")
        # A fresh data folder: the page asks for its own sign-in.
        b.esperar_log("POST /v1/auth/refresh 401", depois=marca)
        self.tela.esperar_laranja(casca, *ENTRAR_NA_PAGINA, "o formulario de entrada da pagina")
        self.tela.digitar(casca, EMAIL, SENHA)
        b.esperar_log("GET /v1/me 200", depois=marca)
        return c, casca, token

    def quedas(self):
        # Other notices share the bus (the update pass, failing here, says so on each start).
        return [a for a in self.barramento.recebidos() if a["titulo"].startswith("O numero ")]

    def estavel(self, casca, x, y):
        """The pixel's colour once it has stayed the same for 2 s (the page has left its sign-in
        screen and drawn its layout)."""
        vistas = []

        def parada():
            vistas.append(self.tela.cor(casca, x, y))
            return len(vistas) >= 5 and vistas[-1] is not None and len(set(vistas[-5:])) == 1
        esperar(parada, 30, 0.5, "a tela parada depois da entrada")
        return vistas[-1]

    def verde(self, casca):
        c = self.tela.cor(casca, *NA_AREA)
        return c is not None and c[1] > c[0] + 60

    def test_nao_lidas_e_o_numero_que_cai(self):
        b = self.backend
        c, casca, _ = self.abrir(whatsapp="?inicio=qr&escanearApos=1500&painel=0&recarregar=0"
                                           "&naoLidas=3&sairApos=25000&motivo=account_locked")
        marca = max([m["seq"] for m in b.mensagens()] or [0])
        b.comando("conta-a", "abrirSessao")
        b.esperar_mensagem(lambda m: "ATIVA" in str(m), 60, o_que="conta-a no ar", contaId="conta-a",
                           tipo="status", desde=marca)
        # The page's title reached the host: the window's title carries the total.
        esperar(lambda: self.tela.janelas(r"MIRU \(3\)"), 20, 0.2, "o titulo 'MIRU (3)': " + c.saida()[-600:])
        self.tela.clicar(casca, *PRIMEIRA_ABA)  # the conversation opens, the badge on its tab
        time.sleep(1)  # only for the screenshot
        self.tela.foto("numeros-contador-na-aba")

        # The tray lists the number with its state and count (the menu's first line is the total).
        icone = self.tela.icone_da_bandeja()
        self.tela.x("xdotool", "mousemove", "--window", str(icone), "8", "8", "click", "3")
        time.sleep(1)  # only for the screenshot of the open menu
        self.tela.foto("numeros-menu-da-bandeja")
        self.tela.x("xdotool", "key", "Escape")

        # The number drops (banned): one notification, with the reason in words.
        aviso = esperar(lambda: self.quedas(), 40, 0.2, "a notificacao da queda")[0]
        self.assertEqual(aviso["titulo"], "O numero +55 11 98765-4321 saiu do ar")
        self.assertEqual(aviso["corpo"], "O WhatsApp bloqueou este numero")
        self.assertIn("[miru][casca] aba conta-a: caiu", c.saida())
        esperar(lambda: self.tela.janelas("MIRU"), 20, 0.2, "o titulo sem contagem depois da queda")

        # Another number opens and takes the conversation; then the notice is clicked.
        b.comando("conta-b", "abrirSessao")
        b.esperar_mensagem(lambda m: "ATIVA" in str(m), 60, o_que="conta-b no ar", contaId="conta-b",
                           tipo="status", desde=marca)
        # Before an absence check (no green): a while for conta-b's page to be drawn in the area.
        time.sleep(1.5)
        self.assertFalse(self.verde(casca), "conta-b, no ar, esta na area: sem a faixa verde do QR")
        self.tela.foto("numeros-outra-aba-ativa")
        self.barramento.clicar(aviso)
        esperar(lambda: self.verde(casca), 20, 0.2, "o QR da conta que caiu de volta na area")
        self.tela.foto("numeros-clique-no-aviso")
        self.assertEqual(len(self.quedas()), 1, "so a queda avisa: voltar ao ar nao")

    def test_faixa_quando_o_canal_cai_e_quando_a_sessao_e_recusada(self):
        b = self.backend
        retransmissor, endereco = retransmissor_do_canal(b)
        self.addCleanup(retransmissor.parar)
        c, casca, token = self.abrir(canal=endereco)
        sem_faixa = self.estavel(casca, *NA_FAIXA)

        retransmissor.parar()
        # Before an absence check: 10 s into the drop the bar must still not be there.
        time.sleep(10)
        self.assertEqual(self.tela.cor(casca, *NA_FAIXA), sem_faixa, "a faixa espera 15 s")
        esperar(lambda: self.tela.cor(casca, *NA_FAIXA) != sem_faixa, 15, 0.3, "a faixa sem conexao")
        self.tela.foto("numeros-faixa-sem-conexao")

        retransmissor.iniciar()
        esperar(lambda: self.tela.cor(casca, *NA_FAIXA) == sem_faixa, 40, 0.5, "a faixa ida com a volta do canal")
        self.assertEqual(c.saida().count("[miru][canal] conectado ao backend"), 2)

        b.pedir("POST", "/revogar", {"token": token})
        esperar(lambda: "token rejeitado" in c.saida(), 20, 0.2, "a recusa do token")
        esperar(lambda: self.tela.cor(casca, *NA_FAIXA) != sem_faixa, 10, 0.3, "a faixa da sessao recusada")
        cor = self.tela.cor(casca, *NA_FAIXA)
        self.assertGreater(cor[2], cor[1], f"o fundo de perigo da recusa, nao o de alerta: {cor}")
        self.tela.foto("numeros-faixa-sessao-recusada")


if __name__ == "__main__":
    unittest.main(verbosity=2)
