"""The account views' TLS floor, attacked: openssl servers that speak only TLS 1.1, that show a
1024-bit key, and a good one (TLS 1.3, 2048 bits), each the WhatsApp address of one client run."""
import os
import shutil
import socket
import subprocess
import tempfile
import unittest

from apoio import TesteComBackend, esperar

EMAIL = "vera@aurora.demo"
RECUSA_DO_PISO = ("versao antiga do TLS", "fraco demais")


def porta_livre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def certificado(pasta, nome, bits):
    chave, cert = os.path.join(pasta, nome + ".key"), os.path.join(pasta, nome + ".crt")
    subprocess.run(["openssl", "req", "-x509", "-newkey", f"rsa:{bits}", "-nodes", "-days", "2",
                    "-keyout", chave, "-out", cert, "-subj", "/CN=127.0.0.1",
                    "-addext", "subjectAltName=IP:127.0.0.1"], check=True, capture_output=True)
    return chave, cert


class Servidor:
    """openssl s_server on a free port with the given key and extra options."""

    def __init__(self, pasta, nome, bits, *opcoes):
        chave, cert = certificado(pasta, nome, bits)
        self.porta = porta_livre()
        self.saida = open(os.path.join(pasta, nome + ".saida"), "w")
        self.processo = subprocess.Popen(
            ["openssl", "s_server", "-accept", str(self.porta), "-key", chave, "-cert", cert, "-www",
             *opcoes], stdin=subprocess.DEVNULL, stdout=self.saida, stderr=subprocess.STDOUT)

        def aceita():
            try:
                socket.create_connection(("127.0.0.1", self.porta), 0.5).close()
                return True
            except OSError:
                return False
        esperar(aceita, 20, 0.2, f"o servidor {nome}")

    def fechar(self):
        self.processo.terminate()
        self.processo.wait(10)
        self.saida.close()


@unittest.skipUnless(shutil.which("openssl"), "openssl ausente")
class PisoTlsDasContas(TesteComBackend):
    def abrir_conta(self, servidor, conta):
        b = self.backend
        token = b.pedir("POST", "/tokens-canal", {"email": EMAIL})["tokenCanal"]
        c = self.cliente(MIRU_CLIENTE_TOKEN=token,
                         MIRU_CLIENTE_API_URL=b.enderecos["MIRU_CLIENTE_API_URL"],
                         MIRU_CLIENTE_CANAL_URL=b.enderecos["MIRU_CLIENTE_CANAL_URL"],
                         MIRU_CLIENTE_URL=f"https://127.0.0.1:{servidor.porta}/")
        self.tela.janela("MIRU", cliente=c)
        esperar(lambda: b.pedir("GET", "/conexoes")["itens"], 30, 0.3, "o canal conectado")
        b.comando(conta, "abrirSessao")
        return c

    def test_servidores_abaixo_do_piso_sao_recusados_e_o_bom_nao(self):
        pasta = tempfile.mkdtemp(prefix="miru-tls-")
        self.addCleanup(shutil.rmtree, pasta, True)
        casos = [
            # name, key bits, server options, the line the view must log
            ("tls11", 2048, ["-tls1_1", "-cipher", "DEFAULT@SECLEVEL=0"],
             "conexao TLS recusada na webview"),
            ("chave1024", 1024, ["-cipher", "DEFAULT@SECLEVEL=0"], "fraco demais"),
            # Self-signed and no trust given: refused as an unknown issuer, never for the floor.
            ("bom", 2048, ["-tls1_3"], "emissor desconhecido"),
        ]
        for nome, bits, opcoes, esperada in casos:
            with self.subTest(servidor=nome):
                servidor = Servidor(pasta, nome, bits, *opcoes)
                self.addCleanup(servidor.fechar)
                c = self.abrir_conta(servidor, "tls-" + nome)
                try:
                    # Every one of these servers is refused somehow (none is trusted): the kind is what counts.
                    esperar(lambda: "TLS recusad" in c.saida(), 40, 0.3, "a recusa no log do cliente")
                    linhas = [l for l in c.saida().splitlines() if "TLS recusad" in l]
                    self.assertTrue(any(esperada in l for l in linhas), linhas)
                    if nome == "bom":
                        self.assertFalse([l for l in linhas if any(r in l for r in RECUSA_DO_PISO)], linhas)
                    else:
                        self.assertTrue(any(r in l for l in linhas for r in RECUSA_DO_PISO), linhas)
                    # Once per view and kind, however often WebKit retried.
                    self.assertEqual(len(linhas), len(set(linhas)), linhas)
                finally:
                    # The next run must not hand its start to this one (one instance per user).
                    c.encerrar()

if __name__ == "__main__":
    unittest.main()
