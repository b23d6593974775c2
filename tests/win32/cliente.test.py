"""The real miru-cliente.exe under Wine, where no WebView2 runtime can be installed: it tells the
seller what to install (a dialog, photographed), ends with a non-zero code, and a second start
meanwhile hands over to it and ends with 0."""
import os
import unittest

from apoio_wine import BUILD, Tela, esperar

CLIENTE = os.path.join(BUILD, "miru-cliente.exe")
TITULO = "^MIRU Cliente$"


class ClienteSemRuntime(unittest.TestCase):
    def setUp(self):
        self.tela = Tela()
        self.addCleanup(self.tela.fechar)

    def test_mensagem_codigo_e_segunda_partida(self):
        primeiro = self.tela.wine(CLIENTE)
        self.addCleanup(lambda: primeiro.poll() is None and primeiro.kill())
        caixa = esperar(lambda: self.tela.janelas(TITULO), o_que="a mensagem do WebView2")[0]
        foto = self.tela.foto("cliente-sem-webview2.png")
        print("foto:", foto)

        segundo = self.tela.wine(CLIENTE)
        saida_do_segundo, _ = segundo.communicate(timeout=120)
        self.assertEqual(segundo.returncode, 0, saida_do_segundo)
        self.assertEqual(len(self.tela.janelas(TITULO)), 1, "a segunda partida nao abre outra mensagem")

        self.tela.tecla(caixa, "Return")
        saida, _ = primeiro.communicate(timeout=120)
        self.assertEqual(primeiro.returncode, 101, saida)
        linhas = [l for l in saida.splitlines() if l.startswith("falha ao iniciar o cliente MIRU: ")]
        self.assertEqual(len(linhas), 1, saida)
        self.assertTrue(linhas[0].startswith("falha ao iniciar o cliente MIRU: WebView2 Runtime ausente: "), linhas[0])
        self.assertNotIn("WebView2Loader.dll", linhas[0])  # the shipped loader was found and asked


if __name__ == "__main__":
    unittest.main(argv=[__file__])
