"""The installer under Wine: a silent install per user (program folder, Start-menu entry,
uninstaller), the client started from its install folder, an uninstall that keeps the seller's
data unless asked, and the passive mode the update step uses (no question; the client comes
back at the end unless the seller had quit it)."""
import glob
import os
import subprocess
import time
import unittest

from apoio_wine import BUILD, Tela, esperar, pasta_do_usuario

TITULO = "^MIRU Cliente$"


def instalador():
    achados = glob.glob(os.path.join(BUILD, "MIRU-Cliente-*-setup.exe"))
    if len(achados) != 1:
        raise AssertionError(f"instaladores em {BUILD}: {achados}")
    return achados[0]


class Instalador(unittest.TestCase):
    def setUp(self):
        self.tela = Tela()
        self.addCleanup(self.tela.fechar)
        usuario = pasta_do_usuario()
        self.programa = os.path.join(usuario, "AppData", "Local", "Programs", "MIRU Cliente")
        self.atalho = os.path.join(usuario, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                                   "MIRU Cliente.lnk")
        self.dados = os.path.join(usuario, "AppData", "Roaming", "br.com.miru.cliente")
        self.desinstalar(silencioso_se_houver=True)

    def rodar(self, *argumentos, prazo=300):
        p = self.tela.wine(*argumentos)
        saida, _ = p.communicate(timeout=prazo)
        return p.returncode, saida

    def desinstalar(self, *opcoes, silencioso_se_houver=False):
        desinstalador = os.path.join(self.programa, "desinstalar.exe")
        if not os.path.exists(desinstalador):
            if silencioso_se_houver:
                return
            raise AssertionError("sem desinstalador")
        codigo, saida = self.rodar(desinstalador, "/S", *opcoes)
        self.assertEqual(codigo, 0, saida)
        # The uninstaller runs from a copy of itself and returns at once: wait for its work.
        esperar(lambda: not os.path.exists(os.path.join(self.programa, "miru-cliente.exe")), o_que="a desinstalacao")
        esperar(lambda: not os.path.exists(self.programa), o_que="a pasta do programa removida")

    def cliente_sem_runtime(self, processo=None):
        """The client shows the runtime message; Return closes it; the client ends with 101."""
        caixa = esperar(lambda: self.tela.janelas(TITULO), o_que="a mensagem do WebView2")[0]
        self.tela.tecla(caixa, "Return")
        if processo:
            saida, _ = processo.communicate(timeout=120)
            self.assertEqual(processo.returncode, 101, saida)
            self.assertIn("WebView2 Runtime ausente", saida)
            self.assertNotIn("WebView2Loader.dll", saida)
        esperar(lambda: not self.tela.janelas(TITULO), o_que="a mensagem fechada")

    def test_instala_roda_e_desinstala_guardando_os_dados(self):
        codigo, saida = self.rodar(instalador(), "/S")
        self.assertEqual(codigo, 0, saida)
        for arquivo in ("miru-cliente.exe", "WebView2Loader.dll", "desinstalar.exe"):
            self.assertTrue(os.path.isfile(os.path.join(self.programa, arquivo)), arquivo)
        self.assertTrue(os.path.isfile(self.atalho))
        # The checklist tool is a component of its own, off unless asked for.
        self.assertFalse(os.path.exists(os.path.join(self.programa, "miru-verificador.exe")))

        self.cliente_sem_runtime(self.tela.wine(os.path.join(self.programa, "miru-cliente.exe")))

        os.makedirs(self.dados, exist_ok=True)
        with open(os.path.join(self.dados, "token-canal"), "w") as f:
            f.write("tok-guardado")
        self.desinstalar()
        self.assertFalse(os.path.exists(self.atalho))
        with open(os.path.join(self.dados, "token-canal")) as f:
            self.assertEqual(f.read(), "tok-guardado", "os dados ficam sem o pedido")

        codigo, saida = self.rodar(instalador(), "/S", "/FERRAMENTAS")
        self.assertEqual(codigo, 0, saida)
        self.assertTrue(os.path.isfile(os.path.join(self.programa, "miru-verificador.exe")))
        menu = os.path.dirname(self.atalho)
        self.assertEqual([n for n in os.listdir(menu) if "verificador" in n.lower()], [], "fora do menu Iniciar")
        self.desinstalar("/APAGAR_DADOS")
        self.assertFalse(os.path.exists(self.dados), "pedido: os dados se vao")

    def test_modo_passivo_instala_sem_perguntar_e_reabre_o_cliente_so_se_pedido(self):
        # At a start the update brings the client back; at the seller's quit it leaves it closed.
        for argumentos, reabre in ((["/PASSIVO"], True), (["/PASSIVO", "/SEM_ABRIR"], False)):
            with self.subTest(argumentos=argumentos):
                p = self.tela.wine(instalador(), *argumentos)
                # Progress shown (a window of the installer), no page that waits for the seller.
                esperar(lambda: self.tela.janelas("MIRU Cliente") or p.poll() is not None,
                        o_que="a janela do instalador")
                self.tela.foto("instalador-passivo.png")
                # The client it starts shares its output, which ends only when that client does:
                # wait for the installer itself, then let the client go, then read.
                codigo = p.wait(timeout=300)
                self.assertTrue(os.path.isfile(os.path.join(self.programa, "miru-cliente.exe")))
                if reabre:
                    self.cliente_sem_runtime()  # started again by the installer
                else:
                    time.sleep(5)
                    self.assertEqual(self.tela.janelas(TITULO), [], "o cliente ficou fechado")
                saida, _ = p.communicate(timeout=120)
                self.assertEqual(codigo, 0, saida)
                self.desinstalar()

if __name__ == "__main__":
    unittest.main(argv=[__file__])
