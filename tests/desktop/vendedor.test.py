"""A seller's day with several numbers, end to end with real keys: the host's shortcuts from
inside an account's page (the right number, its composer), the spell-checked Portuguese of the
composer, the strip naming the number one is sending as (and the new one after a notification's
click), a number's text size kept across a restart, and a quiet number raising no notification
while another does."""
import os
import sqlite3
import time
import unittest

from apoio import TesteComBarramento, esperar

EMAIL, SENHA = "vera@aurora.demo", "miru-demo-2025"
ENTRAR_NA_PAGINA = (323, 502)
PRIMEIRA_ABA = (300, 24)
# The first tab's menu button, laid over its right end.
OPCOES_DA_PRIMEIRA = (470, 24)
# The strip over the conversation (right of the 248-pixel menu, below the 49-pixel tab bar).
NA_FAIXA = (1100, 60)
# The open chat's composer of the simulated page, at the foot of the account view.
NO_CAMPO = (900, 772)
# The palette's first two colours (ui/src/abas/cores.ts): the first and second number opened.
VERMELHO, LARANJA = (0xD9, 0x2D, 0x3F), (0xCF, 0x6A, 0x00)
SIMULADO = "?inicio=qr&escanearApos=800&painel=0&recarregar=0"


def perto(cor, alvo, folga=24):
    return cor is not None and all(abs(a - b) <= folga for a, b in zip(cor, alvo))


class Vendedor(TesteComBarramento):
    def abrir(self, whatsapp=SIMULADO, entrar=True):
        b = self.backend
        token = b.pedir("POST", "/tokens-canal", {"email": EMAIL})["tokenCanal"]
        c = self.cliente(MIRU_CLIENTE_TOKEN=token,
                         MIRU_CLIENTE_API_URL=b.enderecos["MIRU_CLIENTE_API_URL"],
                         MIRU_CLIENTE_CANAL_URL=b.enderecos["MIRU_CLIENTE_CANAL_URL"],
                         MIRU_CLIENTE_URL=b.enderecos["MIRU_CLIENTE_URL"] + whatsapp,
                         DBUS_SESSION_BUS_ADDRESS=self.barramento.endereco)
        marca = len(b.linhas_do_log())
        casca = self.tela.janela("MIRU", cliente=c)
        esperar(lambda: b.pedir("GET", "/conexoes")["itens"], 30, 0.3, "o canal conectado")
        if entrar:
            b.esperar_log("POST /v1/auth/refresh 401", depois=marca)
            self.tela.esperar_laranja(casca, *ENTRAR_NA_PAGINA, "o formulario de entrada da pagina")
            self.tela.digitar(casca, EMAIL, SENHA)
        b.esperar_log("GET /v1/me 200", depois=marca)
        return c, casca

    def marca(self):
        return max([m["seq"] for m in self.backend.mensagens()] or [0])

    def no_ar(self, *contas):
        b = self.backend
        desde = self.marca()
        for conta in contas:
            b.comando(conta, "abrirSessao")
            b.esperar_mensagem(lambda m: "ATIVA" in str(m), 60, o_que=conta + " no ar", contaId=conta,
                               tipo="status", desde=desde)
            # A chat of its own, open in its page: its composer is there.
            r = b.resposta(b.comando(conta, "enviarTexto", {"destino": "5511977776666@c.us", "texto": "Bom dia"}))
            self.assertNotEqual(r.get("ok"), False, r)

    def teclas(self, *teclas):
        for t in teclas:
            self.tela.x("xdotool", "key", "--delay", "60", t)
            time.sleep(0.4)  # a key's effect (a switch, a menu) has no signal of its own: paced

    def escrito_em(self, casca, texto, desde):
        """Types into whatever has the keyboard and sends it (Return): the number whose page
        confirms a message sent since `desde`."""
        self.tela.x("xdotool", "type", "--delay", "30", texto)
        self.tela.x("xdotool", "key", "Return")
        m = self.backend.esperar_mensagem(lambda m: True, 20, o_que="a confirmacao do que foi escrito",
                                          tipo="confirmacao", desde=desde)
        return m["mensagem"]["contaId"]

    def test_teclas_de_dentro_da_conta_e_a_ortografia(self):
        c, casca = self.abrir()
        self.no_ar("conta-a", "conta-b")  # conta-b is the active one
        time.sleep(1)  # conta-b's page is drawn in the area with nothing to ask but pixels
        self.tela.clicar(casca, *NO_CAMPO)  # the keyboard is inside conta-b's WhatsApp
        time.sleep(0.5)  # only for the screenshot
        self.tela.foto("vendedor-duas-contas")

        for teclas, conta in [(["ctrl+1"], "conta-a"), (["ctrl+Tab"], "conta-b"),
                              (["ctrl+shift+Tab"], "conta-a"), (["ctrl+Next"], "conta-b"),
                              (["ctrl+Prior"], "conta-a"), (["ctrl+9"], "conta-b")]:
            desde = self.marca()
            self.teclas(*teclas)
            self.assertEqual(self.escrito_em(casca, "oi " + teclas[0], desde), conta, teclas)
        self.tela.foto("vendedor-depois-das-teclas")

        # The composer is spell-checked in Brazilian Portuguese: a misspelled word, selected, and
        # the context menu key: WebKit's menu has its corrections.
        self.teclas("ctrl+1")
        self.tela.x("xdotool", "type", "--delay", "30", "Obrigado pela mensagen")
        time.sleep(1)  # the checker marks the word with nothing to ask but pixels
        self.teclas("ctrl+shift+Left", "Menu")
        esperar(lambda: "[miru][casca] corrigir em conta-a:" in c.saida(), 15, 0.2,
                "as sugestoes de ortografia: " + c.saida()[-800:])
        linha = next(l for l in c.saida().splitlines() if "corrigir em conta-a:" in l)
        self.assertGreater(int(linha.split(": ")[1].split()[0]), 0, linha)
        self.tela.foto("vendedor-ortografia")
        self.teclas("Escape")
        # A correct word brings no corrections.
        self.teclas("ctrl+a", "BackSpace")
        antes = c.saida().count("corrigir em")
        self.tela.x("xdotool", "type", "--delay", "30", "Obrigado pela mensagem")
        time.sleep(1)  # the checker looks at the word with nothing to ask but pixels
        self.teclas("ctrl+shift+Left", "Menu")
        # Before an absence check (no corrections line): as long as the misspelled word's took.
        time.sleep(1.5)
        self.assertEqual(c.saida().count("corrigir em"), antes, "uma palavra certa nao tem correcao")
        self.teclas("Escape", "ctrl+a", "BackSpace")

        # F1 from inside the page: the shortcuts dialog over the conversation.
        self.teclas("F1")
        time.sleep(1)  # only for the screenshot
        self.tela.foto("vendedor-atalhos")
        self.teclas("Escape")

        # Ctrl+Shift+N is the "+": a third number, asking for its QR code.
        desde = self.marca()
        self.teclas("ctrl+shift+n")
        m = self.backend.esperar_mensagem(lambda m: m.get("contaId") not in ("conta-a", "conta-b"), 30,
                                          o_que="o numero novo", tipo="qr", desde=desde)
        self.assertTrue(m["mensagem"]["contaId"])

    def test_faixa_silencio_e_tamanho_do_texto(self):
        c, casca = self.abrir(SIMULADO + "&mensagemACada=1500")
        self.no_ar("conta-a", "conta-b")
        time.sleep(1)  # the tab bar is drawn with nothing to ask but pixels, and the click needs it
        # The strip names the active number, in its colour.
        self.tela.clicar(casca, *PRIMEIRA_ABA)
        esperar(lambda: perto(self.tela.cor(casca, *NA_FAIXA), VERMELHO), 15, 0.3,
                f"a faixa vermelha de conta-a: {self.tela.cor(casca, *NA_FAIXA)}")
        self.tela.foto("vendedor-faixa")

        # conta-a quiet for an hour from its tab's menu (past its two items and the eight
        # colours to "Por 1 hora").
        self.tela.clicar(casca, *OPCOES_DA_PRIMEIRA)
        time.sleep(0.5)  # the page's menu opens with nothing to ask but pixels: for the screenshot and the keys
        self.tela.foto("vendedor-menu-da-aba")
        self.teclas(*(["Down"] * 10), "Return")
        esperar(lambda: "[miru][casca] aviso da conta conta-a silenciado" in c.saida(), 20, 0.3,
                "um aviso de conta-a retido: " + c.saida()[-600:])
        self.tela.foto("vendedor-silenciado")
        antes_a, antes_b = len(self.avisos_de("🔴")), len(self.avisos_de("🟠"))
        retidos = c.saida().count("[miru][casca] aviso da conta conta-a silenciado")
        # Both pages go on with their messages: conta-b's next notice comes, and conta-a's next
        # is held back rather than shown.
        esperar(lambda: len(self.avisos_de("🟠")) > antes_b, 20, 0.3, "conta-b avisa")
        esperar(lambda: c.saida().count("[miru][casca] aviso da conta conta-a silenciado") > retidos, 20, 0.3,
                "outro aviso de conta-a retido")
        self.assertEqual(len(self.avisos_de("🔴")), antes_a, "conta-a silenciada nao avisa")

        # A notification of conta-b clicked: conta-b takes the conversation, the strip says so.
        self.barramento.clicar(self.avisos_de("🟠")[-1])
        esperar(lambda: perto(self.tela.cor(casca, *NA_FAIXA), LARANJA), 15, 0.3, "a faixa de conta-b depois do clique")
        time.sleep(0.8)  # "Agora em …" comes with the page's conversation, just after the new list
        self.tela.foto("vendedor-agora-em")

        # Text size: Ctrl+plus twice inside conta-b's page, kept for the next start.
        self.teclas("ctrl+2", "ctrl+plus", "ctrl+plus")
        esperar(lambda: "[miru][casca] texto de conta-b em 120%" in c.saida(), 10, 0.2,
                "o zoom de conta-b: " + c.saida()[-600:])
        self.tela.foto("vendedor-zoom")
        armazem = os.path.join(self.dados, "br.com.miru.cliente", "armazem.sqlite")
        with sqlite3.connect(f"file:{armazem}?mode=ro", uri=True) as banco:
            zoom = dict(banco.execute("SELECT conta, zoom FROM ajustes_dos_numeros"))
        self.assertEqual(zoom.get("conta-b"), 120)
        self.assertEqual(os.stat(armazem).st_mode & 0o077, 0, "so o usuario le o armazem")
        c.encerrar()

        c2, casca2 = self.abrir(SIMULADO, entrar=False)
        self.no_ar("conta-b")
        esperar(lambda: "[miru][casca] texto de conta-b em 120%" in c2.saida(), 20, 0.2,
                "o zoom de conta-b de volta: " + c2.saida()[-600:])
        self.tela.foto("vendedor-zoom-depois-de-reiniciar")

    def avisos_de(self, marca):
        return [a for a in self.barramento.recebidos() if a["titulo"].startswith(marca + " ")]


if __name__ == "__main__":
    unittest.main()
