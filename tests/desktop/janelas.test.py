"""The real client under Xvfb: login or shell at start, tray, second start, ways to end."""
import subprocess
import unittest

from apoio import TesteDesktop, esperar


class Janelas(TesteDesktop):
    def test_sem_token_abre_login_e_bandeja(self):
        c = self.cliente()
        self.tela.janela("Entrar no MIRU", cliente=c)
        self.tela.icone_da_bandeja()
        self.assertEqual(self.tela.janelas("MIRU"), [], "no shell window before a login")
        self.tela.foto("login")
        self.assertIsNone(c.processo.poll())

    def test_token_no_ambiente_abre_a_casca(self):
        self.cliente(MIRU_CLIENTE_TOKEN="tok-teste")
        casca = self.tela.janela("MIRU")
        largura, altura = self.tela.x("xdotool", "getwindowgeometry", "--shell", str(casca)) \
            .split("WIDTH=")[1].split("\n")[0], None
        self.assertEqual(largura, "1280")
        self.assertEqual(self.tela.janelas("Entrar no MIRU"), [])
        self.tela.foto("casca")

    def test_segunda_partida_sai_com_zero_e_traz_a_primeira(self):
        self.cliente(MIRU_CLIENTE_TOKEN="tok-teste")
        casca = self.tela.janela("MIRU")
        # Something else takes the focus first.
        outro = subprocess.Popen(["xmessage", "-name", "outro", "outro"], env=self.tela.ambiente)
        try:
            janela_outro = esperar(lambda: self.tela.x("xdotool", "search", "--onlyvisible",
                                                         "--classname", "outro", verificar=False),
                                   o_que="janela do xmessage")
            self.tela.x("xdotool", "windowfocus", "--sync", janela_outro.split()[0])
            self.assertNotEqual(self.tela.foco(), casca)

            segunda = self.cliente()
            self.assertEqual(segunda.esperar_fim(), 0, segunda.saida())
            esperar(lambda: self.tela.foco() == casca, o_que="a casca com o foco")
            self.assertEqual(len(self.tela.janelas("MIRU")), 1)
        finally:
            outro.kill()
            outro.wait()

    def test_sair_pela_bandeja_durante_o_login(self):
        c = self.cliente()
        self.tela.janela("Entrar no MIRU", cliente=c)
        self.tela.escolher_na_bandeja(2)  # "Fechar o MIRU"
        self.assertEqual(c.esperar_fim(), 0, c.saida())

    def test_fechar_a_ultima_janela_encerra(self):
        for variaveis, titulo in (({}, "Entrar no MIRU"), ({"MIRU_CLIENTE_TOKEN": "t"}, "MIRU")):
            with self.subTest(titulo=titulo):
                c = self.cliente(**variaveis)
                janela = self.tela.janela(titulo, cliente=c)
                self.tela.pedir_fechamento(janela)
                self.assertEqual(c.esperar_fim(), 0, c.saida())


if __name__ == "__main__":
    unittest.main(verbosity=2)
