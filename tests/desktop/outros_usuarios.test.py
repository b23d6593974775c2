"""The client on a computer shared with other users, run as root with throwaway users: another
user plants the old temporary folder with a link to the seller's file and takes the
single-instance name first; the seller's client starts, leaves the seller's files intact and
keeps its data folder readable by the seller alone."""
import os
import pwd
import random
import shutil
import stat
import subprocess
import sys
import tempfile
import textwrap
import unittest

from apoio import ARTEFATOS, Backend, CLIENTE, Tela, esperar

ID_DO_APP = "br.com.miru.cliente"
# The other users cannot enter root's folders, where the test's own interpreter may live.
PYTHON_DO_SISTEMA = shutil.which("python3", path="/usr/bin:/bin") or "/usr/bin/python3"

# Takes an abstract Unix socket name and reports, one line each, what every connection wrote.
INVASOR = textwrap.dedent("""
    import socket, sys
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind(b"\\0" + sys.argv[1].encode())
    s.listen(8)
    print("pronto", flush=True)
    while True:
        c, _ = s.accept()
        c.settimeout(2)
        try:
            dados = c.recv(64)
        except OSError:
            dados = b""
        print("recebido " + dados.hex(), flush=True)
        c.close()
""")


def resumo(texto):
    """The data folder's part of the instance name (64-bit FNV-1a)."""
    h = 0xcbf29ce484222325
    for b in texto.encode():
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return f"{h:016x}"


def modos(pasta):
    """(path, mode) of the folder and everything under it, links not followed."""
    saida = [(pasta, stat.S_IMODE(os.lstat(pasta).st_mode))]
    for raiz, pastas, arquivos in os.walk(pasta):
        for nome in pastas + arquivos:
            caminho = os.path.join(raiz, nome)
            info = os.lstat(caminho)
            if not stat.S_ISLNK(info.st_mode):
                saida.append((caminho, stat.S_IMODE(info.st_mode)))
    return saida


class Usuario:
    """A throwaway system user, removed at the end."""

    def __init__(self, prefixo):
        self.nome = f"{prefixo}{random.randrange(10**6):06d}"
        subprocess.run(["useradd", "--system", "--no-create-home", "--user-group", "--shell",
                        "/usr/sbin/nologin", self.nome], check=True)
        info = pwd.getpwnam(self.nome)
        self.uid, self.gid = info.pw_uid, info.pw_gid
        self.processos = []

    def rodar(self, args, **kw):
        p = subprocess.Popen(args, user=self.uid, group=self.gid, extra_groups=[], **kw)
        self.processos.append(p)
        return p

    def remover(self):
        for p in self.processos:
            if p.poll() is None:
                p.kill()
            p.wait()
        # Whatever the client left running as this user (its browser processes), by id.
        r = subprocess.run(["ps", "-o", "pid=", "-u", str(self.uid)], capture_output=True, text=True)
        for pid in r.stdout.split():
            try:
                os.kill(int(pid), 9)
            except ProcessLookupError:
                pass
        # The private temporary folders of a client that was killed.
        for nome in os.listdir("/tmp"):
            caminho = os.path.join("/tmp", nome)
            if nome.startswith("miru-cliente-") and os.lstat(caminho).st_uid == self.uid:
                shutil.rmtree(caminho, ignore_errors=True)
        subprocess.run(["userdel", "-f", self.nome], capture_output=True)


@unittest.skipUnless(os.geteuid() == 0, "precisa de root para criar usuarios")
class OutrosUsuarios(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tela = Tela()
        cls.backend = Backend()

    @classmethod
    def tearDownClass(cls):
        cls.backend.fechar()
        cls.tela.fechar()

    def setUp(self):
        self.vendedora = Usuario("mirv")
        self.intrusa = Usuario("miri")
        self.addCleanup(self.vendedora.remover)
        self.addCleanup(self.intrusa.remover)
        self.casa = tempfile.mkdtemp(prefix="miru-casa-")
        self.addCleanup(shutil.rmtree, self.casa, True)
        os.chmod(self.casa, 0o755)
        os.chown(self.casa, self.vendedora.uid, self.vendedora.gid)
        self.dados = os.path.join(self.casa, "dados", ID_DO_APP)

    def como_vendedora(self, caminho, modo, conteudo=None):
        if conteudo is None:
            os.makedirs(caminho, exist_ok=True)
        else:
            with open(caminho, "w") as f:
                f.write(conteudo)
        os.chmod(caminho, modo)
        os.chown(caminho, self.vendedora.uid, self.vendedora.gid)

    def cliente(self, **variaveis):
        b = self.backend
        token = b.pedir("POST", "/tokens-canal", {"email": "vera@aurora.demo"})["tokenCanal"]
        ambiente = {"DISPLAY": self.tela.display, "PATH": os.environ["PATH"], "HOME": self.casa,
                    "G_DEBUG": "fatal-criticals",
                    "XDG_DATA_HOME": os.path.join(self.casa, "dados"),
                    "MIRU_CLIENTE_TOKEN": token,
                    "MIRU_CLIENTE_API_URL": b.enderecos["MIRU_CLIENTE_API_URL"],
                    "MIRU_CLIENTE_CANAL_URL": b.enderecos["MIRU_CLIENTE_CANAL_URL"],
                    "MIRU_CLIENTE_URL": b.enderecos["MIRU_CLIENTE_URL"] + "?escanearApos=2000&painel=0"}
        ambiente.update(variaveis)
        log = tempfile.TemporaryFile(mode="w+")
        self.addCleanup(log.close)
        p = self.vendedora.rodar([CLIENTE], env=ambiente, stdout=log, stderr=subprocess.STDOUT, cwd=self.casa)
        p.log = log
        return p

    @staticmethod
    def saida(p):
        p.log.seek(0)
        return p.log.read()

    def test_intrusa_planta_arquivos_e_toma_o_nome(self):
        # What an older version left: the data folder and the channel token open to everyone.
        self.como_vendedora(os.path.join(self.casa, "dados"), 0o755)
        self.como_vendedora(self.dados, 0o755)
        self.como_vendedora(os.path.join(self.dados, "token-canal"), 0o644, "token antigo")
        importante = os.path.join(self.casa, "importante.txt")
        self.como_vendedora(importante, 0o644, "do vendedor")

        # The intruder plants the tray icon's old folder with a link to the seller's file...
        plantada = f"/tmp/miru-cliente-{self.vendedora.uid}"
        self.addCleanup(shutil.rmtree, plantada, True)
        i = self.intrusa
        subprocess.run(["mkdir", "-m", "0777", "-p", f"{plantada}/principal"], user=i.uid, group=i.gid, check=True)
        subprocess.run(["ln", "-s", importante, f"{plantada}/principal/miru-bandeja.png"],
                       user=i.uid, group=i.gid, check=True)
        # ... and takes the single-instance name first.
        nome = f"miru-instancia/{ID_DO_APP}/{self.vendedora.uid}/{resumo(self.dados)}"
        invasor = i.rodar([PYTHON_DO_SISTEMA, "-c", INVASOR, nome], stdout=subprocess.PIPE, text=True)
        self.addCleanup(invasor.stdout.close)
        self.assertEqual(invasor.stdout.readline().strip(), "pronto")

        c = self.cliente()
        self.tela.janela("MIRU", prazo=40)
        b = self.backend
        esperar(lambda: b.pedir("GET", "/conexoes")["itens"], 30, 0.3, "o canal conectado")
        b.comando("conta-privada", "abrirSessao")
        b.esperar_mensagem(lambda m: "ATIVA" in str(m), 60, o_que="a conta no ar",
                           contaId="conta-privada", tipo="status")
        self.tela.foto("outros-usuarios")
        self.assertIsNone(c.poll(), self.saida(c))

        # A second start of the seller: the first still runs alone, nothing reaches the intruder.
        segunda = self.cliente()
        self.assertEqual(segunda.wait(20), 0, self.saida(segunda))
        self.assertEqual(len(self.tela.janelas("MIRU")), 1)
        self.assertIsNone(c.poll())

        with open(importante) as f:
            self.assertEqual(f.read(), "do vendedor")
        self.assertTrue(os.path.islink(f"{plantada}/principal/miru-bandeja.png"))
        invasor.kill()
        recebido = invasor.stdout.read()
        self.assertNotIn("recebido 6d6f", recebido, "the client talked to the intruder's socket")

        log = self.saida(c)
        self.assertIn("[miru] a pasta de dados estava aberta a outros usuarios; agora so o usuario a le: "
                      + self.dados, log)
        self.assertIn("[miru] instancia unica: o nome esta com outro usuario; este cliente segue sozinho", log)
        self.assertIn("o cliente que ja roda nao foi avisado", self.saida(segunda))

        # Every file and folder of the data folder, WebKit's storage of the account included.
        todos = modos(self.dados)
        self.assertTrue(any("sessoes" in p for p, _ in todos), todos)
        mais_aberto = max(todos, key=lambda pm: pm[1] & 0o077)
        print(f"\nmodo mais aberto na pasta de dados: {oct(mais_aberto[1])} ({mais_aberto[0]}); "
              f"{len(todos)} entradas", file=sys.stderr)
        self.assertEqual([(p, oct(m)) for p, m in todos if m & 0o077], [])

    def test_com_pasta_de_execucao_a_segunda_partida_traz_a_primeira(self):
        execucao = os.path.join(self.casa, "run")
        self.como_vendedora(execucao, 0o700)
        c = self.cliente(XDG_RUNTIME_DIR=execucao)
        janela = self.tela.janela("MIRU", prazo=40)
        esperar(lambda: os.path.exists(os.path.join(execucao, ID_DO_APP, f"instancia-{resumo(self.dados)}")),
                10, o_que="o soquete da instancia")
        # Something else takes the focus, so that the second start has something to change.
        outro = subprocess.Popen(["xmessage", "-name", "outro", "outro"], env=self.tela.ambiente)
        self.addCleanup(outro.wait)
        self.addCleanup(outro.kill)
        janela_outro = esperar(lambda: self.tela.x("xdotool", "search", "--onlyvisible", "--classname", "outro",
                                                   verificar=False), o_que="janela do xmessage")
        self.tela.x("xdotool", "windowfocus", "--sync", janela_outro.split()[0])
        self.assertNotEqual(self.tela.foco(), janela)
        self.assertEqual(stat.S_IMODE(os.lstat(os.path.join(execucao, ID_DO_APP)).st_mode), 0o700)
        # The tray icon lives in a private folder under it, not in /tmp.
        icones = [os.path.join(r, n) for r, _, ns in os.walk(execucao) for n in ns if n.endswith(".png")]
        self.assertEqual(len(icones), 1, icones)

        # The intruder cannot even reach the socket.
        soquete = os.path.join(execucao, ID_DO_APP, f"instancia-{resumo(self.dados)}")
        i = self.intrusa
        r = subprocess.run([PYTHON_DO_SISTEMA, "-c", "import socket, sys\n"
                            "s = socket.socket(socket.AF_UNIX)\n"
                            "try:\n s.connect(sys.argv[1]); s.send(b'mostrar\\n'); print('entrou')\n"
                            "except PermissionError:\n print('barrada')", soquete],
                           user=i.uid, group=i.gid, extra_groups=[], capture_output=True, text=True, timeout=30)
        self.assertEqual(r.stdout.strip(), "barrada", r.stderr)

        segunda = self.cliente(XDG_RUNTIME_DIR=execucao)
        self.assertEqual(segunda.wait(20), 0, self.saida(segunda))
        esperar(lambda: self.tela.foco() == janela, o_que="a primeira com o foco")
        self.assertIsNone(c.poll(), self.saida(c))


if __name__ == "__main__":
    unittest.main(verbosity=2)
