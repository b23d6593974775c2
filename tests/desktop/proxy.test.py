"""A proxy that refuses the seller's password, a real one: Debian's squid with basic_ncsa_auth,
started by the test, whose password checker writes down every login it is asked to check."""
import os
import shutil
import socket
import stat
import subprocess
import tempfile
import time
import unittest

from apoio import TesteComBackend, esperar

EMAIL = "vera@aurora.demo"
SQUID = "/usr/sbin/squid"
NCSA = "/usr/lib/squid/basic_ncsa_auth"


def porta_livre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Squid:
    def __init__(self, usuario, senha):
        self.pasta = tempfile.mkdtemp(prefix="miru-squid-")
        # squid started by root runs as its own user, which must write here.
        os.chmod(self.pasta, 0o777)
        senhas = os.path.join(self.pasta, "senhas")
        subprocess.run(["htpasswd", "-bc", senhas, usuario, senha], check=True, capture_output=True)
        os.chmod(senhas, 0o644)
        self.contagem = os.path.join(self.pasta, "tentativas.txt")
        contar = os.path.join(self.pasta, "contar.sh")
        with open(contar, "w") as f:
            f.write("#!/bin/sh\nwhile IFS= read -r linha; do\n"
                    f"  printf '%s\\n' \"$linha\" >> '{self.contagem}'\n"
                    "  printf '%s\\n' \"$linha\"\n"
                    f"done | {NCSA} '{senhas}'\n")
        os.chmod(contar, stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH | stat.S_IXOTH)
        self.porta = porta_livre()
        conf = os.path.join(self.pasta, "squid.conf")
        with open(conf, "w") as f:
            f.write(f"http_port 127.0.0.1:{self.porta}\n"
                    f"pid_filename {self.pasta}/squid.pid\n"
                    f"cache_log stdio:{self.pasta}/cache.log\n"
                    "access_log none\ncache deny all\n"
                    f"coredump_dir {self.pasta}\n"
                    f"auth_param basic program {contar}\n"
                    "auth_param basic children 1 startup=1 idle=1\n"
                    "auth_param basic credentialsttl 1 second\n"
                    "acl autenticados proxy_auth REQUIRED\n"
                    "http_access allow autenticados\nhttp_access deny all\n"
                    "shutdown_lifetime 0 seconds\n")
        self.saida = open(os.path.join(self.pasta, "squid.saida"), "w")
        self.processo = subprocess.Popen([SQUID, "-N", "-f", conf], stdout=self.saida, stderr=subprocess.STDOUT)

        def aceita():
            try:
                socket.create_connection(("127.0.0.1", self.porta), 0.5).close()
                return True
            except OSError:
                return False
        esperar(aceita, 20, 0.2, "o squid")

    def tentativas(self):
        if not os.path.exists(self.contagem):
            return []
        with open(self.contagem) as f:
            return f.read().splitlines()

    def fechar(self):
        self.processo.terminate()
        try:
            self.processo.wait(10)
        except subprocess.TimeoutExpired:
            self.processo.kill()
        self.saida.close()
        shutil.rmtree(self.pasta, ignore_errors=True)


@unittest.skipUnless(os.path.exists(SQUID) and os.path.exists(NCSA) and shutil.which("htpasswd"),
                     "squid e htpasswd ausentes")
class ProxyComSenha(TesteComBackend):
    def test_senha_recusada_vai_ao_proxy_uma_vez(self):
        # One page load with a refused password used to send 20 wrong logins in 113 ms.
        squid = Squid("ana", "certa")
        self.addCleanup(squid.fechar)
        b = self.backend
        token = b.pedir("POST", "/tokens-canal", {"email": EMAIL})["tokenCanal"]
        c = self.cliente(MIRU_CLIENTE_TOKEN=token,
                         MIRU_CLIENTE_API_URL=b.enderecos["MIRU_CLIENTE_API_URL"],
                         MIRU_CLIENTE_CANAL_URL=b.enderecos["MIRU_CLIENTE_CANAL_URL"],
                         MIRU_CLIENTE_URL=b.enderecos["MIRU_CLIENTE_URL"],
                         MIRU_CLIENTE_PROXY=f"http://127.0.0.1:{squid.porta}",
                         MIRU_CLIENTE_PROXY_USUARIO="ana", MIRU_CLIENTE_PROXY_SENHA="errada")
        self.tela.janela("MIRU", cliente=c)
        esperar(lambda: b.pedir("GET", "/conexoes")["itens"], 30, 0.3, "o canal conectado")
        b.comando("proxy-a", "abrirSessao")
        esperar(lambda: "o proxy recusou o usuario e a senha na conta proxy-a" in c.saida(), 40, 0.3,
                f"a recusa do proxy: {squid.tentativas()}")
        time.sleep(3)  # what a page's other requests would still send
        tentativas = squid.tentativas()
        self.assertTrue(tentativas, "the proxy was asked")
        self.assertTrue(all(t == "ana errada" for t in tentativas), tentativas)
        # The page's first requests are answered side by side; none is sent again.
        self.assertLessEqual(len(tentativas), 3, tentativas)
        linhas = [l for l in c.saida().splitlines() if "o proxy recusou" in l]
        self.assertEqual(len(linhas), 1, linhas)
        self.assertNotIn("errada", c.saida())


if __name__ == "__main__":
    unittest.main()
