"""miru-verificador end to end: the whole checklist against the real Linux client under a private
Xvfb (with the test tray), and the clear stop when the client cannot open its window."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "desktop"))
from apoio import ARTEFATOS, BUILD, CLIENTE, Tela  # noqa: E402

VERIFICADOR = os.path.join(BUILD, "miru-verificador")
ITENS = [
    "o cliente abre a casca",
    "a pagina da casca entra",
    "duas contas do QR ao ar",
    "comandos e respostas",
    "nao lidas no titulo e na bandeja",
    "download na pasta Downloads",
    "a conta aparece na area da conversa",
    "link da conversa no navegador",
    "microfone e notificacoes concedidos, camera nao",
    "atalhos do teclado dentro da conta",
    "o teclado volta depois de Alt+Tab",
    "um segundo inicio traz a janela",
    "a conta acompanha a janela movida",
    "a atualizacao recusa um pacote sem a nossa assinatura",
    "queda do canal e volta",
    "proxy com usuario e senha",
    "remover com deslogar apaga o perfil",
]
# What only a person can see, asked at the end; the run below answers all but the last.
PERGUNTAS = ["o teclado volta a conversa depois de Alt+Tab", "outro monitor", "tamanho do texto", "bandeja"]


class Verificador(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for programa in (VERIFICADOR, CLIENTE):
            if not os.path.exists(programa):
                raise RuntimeError(f"{programa} nao existe: construa antes (./test faz isso)")
        cls.tela = Tela()

    @classmethod
    def tearDownClass(cls):
        cls.tela.fechar()

    def rodar(self, *argumentos, prazo=200, respostas=""):
        pasta = tempfile.mkdtemp(prefix="miru-teste-verificador-")
        relatorio = os.path.join(pasta, "relatorio.txt")
        ambiente = dict(self.tela.ambiente)
        ambiente.pop("DBUS_SESSION_BUS_ADDRESS", None)
        r = subprocess.run([VERIFICADOR, "--relatorio", relatorio, *argumentos], env=ambiente,
                           input=respostas, capture_output=True, text=True, timeout=prazo)
        with open(relatorio) as f:
            return r, f.read()

    def test_a_lista_inteira_passa_contra_o_cliente(self):
        r, relatorio = self.rodar(respostas="s\nsim\nS\n")
        self.tela.foto("verificador-fim")
        os.makedirs(ARTEFATOS, exist_ok=True)
        with open(os.path.join(ARTEFATOS, "verificador-relatorio.txt"), "w") as f:
            f.write(relatorio)
        self.assertEqual(r.returncode, 0, r.stdout)
        linhas = r.stdout.splitlines()
        for item in ITENS:
            self.assertTrue(any(l.startswith("ok    " + item) for l in linhas), f"{item}:\n{r.stdout}")
        self.assertFalse([l for l in linhas if l.startswith("FALHA")], r.stdout)
        for pergunta in PERGUNTAS[:-1]:
            self.assertIn(f"ok    {pergunta} (a pessoa viu)", linhas, r.stdout)
        # The console ended before the last answer: not seen, written down as such, not a pass.
        self.assertIn(f"----  {PERGUNTAS[-1]}: sem resposta (ninguem no console)", linhas, r.stdout)
        self.assertFalse([l for l in linhas if l.startswith("ok    " + PERGUNTAS[-1])], r.stdout)
        # The report file holds the same lines and the verdict.
        self.assertTrue(all(l in relatorio for l in linhas if l.startswith(("ok", "----"))), relatorio)
        self.assertTrue(relatorio.endswith("resultado: tudo ok\nitens sem resposta de uma pessoa: 1\n"), relatorio)

    def test_um_cliente_que_nao_abre_para_a_lista_com_o_motivo(self):
        falso = os.path.join(tempfile.mkdtemp(prefix="miru-teste-falso-"), "miru-cliente")
        with open(falso, "w") as f:
            f.write("#!/bin/sh\necho '[miru] sem o que e preciso para abrir' >&2\nexit 3\n")
        os.chmod(falso, 0o700)
        r, relatorio = self.rodar("--cliente", falso, prazo=60)
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assertIn("FALHA o cliente abre a casca: o cliente terminou com o codigo 3 antes de abrir a janela; "
                      "ultima linha do log: [miru] sem o que e preciso para abrir", r.stdout)
        self.assertIn("parei: sem a janela do cliente", r.stdout)
        # Nothing past the stop was tried, and the report says it failed.
        self.assertFalse([l for l in r.stdout.splitlines() if l.startswith("ok")], r.stdout)
        self.assertTrue(relatorio.endswith("resultado: FALHA\n"), relatorio)

    def test_opcao_desconhecida(self):
        r = subprocess.run([VERIFICADOR, "--porta", "1"], capture_output=True, text=True, timeout=10)
        self.assertEqual(r.returncode, 2)
        self.assertIn("opcao desconhecida: --porta", r.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
