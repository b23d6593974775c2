"""./run as the demo: it starts the backend simulator and the client, a second ./run starts
nothing new, it prints each tab it sees open with a command ready to paste, and Ctrl-C ends
everything the first one started."""
import json
import os
import re
import signal
import subprocess
import tempfile
import time
import unittest
import urllib.request

from apoio import RAIZ, esperar


def processos(programa):
    """Pids running build/<programa> (any checkout: other work may run its own)."""
    r = subprocess.run(["pgrep", "-f", f"build/{programa}( |$)"], capture_output=True, text=True)
    return {int(p) for p in r.stdout.split()}


def pai(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except OSError:
        return None


def descendentes(pid):
    filhos = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout.split()
    todos = set()
    for f in map(int, filhos):
        todos |= {f} | descendentes(f)
    return todos


class Demo(unittest.TestCase):
    def setUp(self):
        self.ambiente = {k: v for k, v in os.environ.items()
                         if k != "DISPLAY" and not k.startswith("MIRU_CLIENTE_")}
        self.saida = tempfile.TemporaryFile(mode="w+")
        self.addCleanup(self.saida.close)

    def ler(self):
        self.saida.seek(0)
        return self.saida.read()

    def test_run_sobe_o_backend_e_o_cliente_uma_vez_e_ctrl_c_encerra_tudo(self):
        antes = processos("miru-backend-dev")
        # Its own session, as a terminal would: Ctrl-C reaches the whole foreground group.
        primeiro = subprocess.Popen([os.path.join(RAIZ, "run")], cwd=RAIZ, env=self.ambiente,
                                    stdout=self.saida, stderr=subprocess.STDOUT, start_new_session=True)
        self.addCleanup(lambda: primeiro.poll() is None and os.killpg(primeiro.pid, signal.SIGKILL))
        esperar(lambda: "conectado ao backend" in self.ler(), 120, 0.3, "o cliente conectado ao backend")
        self.assertIn("vera@aurora.demo", self.ler())

        # A tab the backend opens shows up with its id and a command that pastes as is.
        controle = re.search(r"curl -s (http://\S+)/mensagens", self.ler()).group(1)
        pedido = urllib.request.Request(controle + "/comandos", method="POST",
                                        data=json.dumps({"contaId": "demo-1", "metodo": "abrirSessao"}).encode(),
                                        headers={"content-type": "application/json"})
        urllib.request.urlopen(pedido, timeout=30).read()
        esperar(lambda: "aba aberta: demo-1" in self.ler(), 60, 0.3, "o id da aba no terminal")
        colar = next(l for l in self.ler().splitlines() if l.strip().startswith("curl") and "demo-1" in l)
        enviado = subprocess.run(colar, shell=True, capture_output=True, text=True, timeout=30)
        self.assertIn("comandoId", enviado.stdout, enviado.stdout + enviado.stderr)
        # Other suites may run backends of their own meanwhile: only this run's tree counts.
        filhos = descendentes(primeiro.pid)
        backends = processos("miru-backend-dev") & filhos
        self.assertEqual(len(backends), 1, self.ler())

        segundo = subprocess.run([os.path.join(RAIZ, "run")], cwd=RAIZ, env=self.ambiente,
                                 capture_output=True, text=True, timeout=60)
        self.assertEqual(segundo.returncode, 0, segundo.stdout + segundo.stderr)
        self.assertIn("ja esta rodando", segundo.stdout)
        # What a second run started would outlive it, handed to init.
        self.assertEqual(processos("miru-backend-dev") & descendentes(primeiro.pid), backends)
        self.assertEqual({p for p in processos("miru-backend-dev") - antes if pai(p) == 1}, set())
        self.assertEqual(len(processos("miru-cliente") & descendentes(primeiro.pid)), 1)

        os.killpg(primeiro.pid, signal.SIGINT)
        self.assertEqual(primeiro.wait(30), 0, self.ler())
        esperar(lambda: not any(os.path.exists(f"/proc/{p}") for p in filhos), 20, 0.2,
                "o fim de tudo o que o ./run iniciou")


if __name__ == "__main__":
    unittest.main(verbosity=2)
