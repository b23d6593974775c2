"""Helpers of the desktop tests: a private X server, the real client, the test X11 tools."""
import os
import queue
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import unittest

RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.environ.get("MIRU_BUILD", os.path.join(RAIZ, "build"))
CLIENTE = os.path.join(BUILD, "miru-cliente")
FERRAMENTAS = os.path.join(BUILD, "testes")
ARTEFATOS = os.path.join(RAIZ, "artefatos", "desktop")
# Any GLib or GTK critical in a client (or a tool) aborts it, so the test that caused it fails.
os.environ["G_DEBUG"] = "fatal-criticals"


def criticos(saida):
    """The toolkit's critical lines in a process's output."""
    return [l for l in saida.splitlines() if "-CRITICAL **" in l]


def esperar(condicao, prazo=20.0, passo=0.1, o_que="condicao"):
    fim = time.monotonic() + prazo
    while time.monotonic() < fim:
        valor = condicao()
        if valor:
            return valor
        time.sleep(passo)
    raise AssertionError(f"esperei {prazo} s por: {o_que}")


class Tela:
    """An Xvfb of our own (its number chosen by the server), with a minimal XEmbed tray."""

    def __init__(self):
        leitura, escrita = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(escrita), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
            pass_fds=(escrita,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(escrita)
        with os.fdopen(leitura) as f:
            self.display = ":" + f.readline().strip()
        self.ambiente = dict(os.environ, DISPLAY=self.display)
        self.ambiente.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.bandeja = subprocess.Popen([os.path.join(FERRAMENTAS, "miru-teste-bandeja_x")],
                                        env=self.ambiente, stdout=subprocess.PIPE, text=True)
        if self.bandeja.stdout.readline().strip() != "pronta":
            raise RuntimeError("a bandeja de teste nao iniciou")
        self.icones = []
        self.marca = 0
        self.fila_da_bandeja = queue.Queue()

        def ler():
            for linha in self.bandeja.stdout:
                self.fila_da_bandeja.put(int(linha, 16))
        threading.Thread(target=ler, daemon=True).start()

    def fechar(self):
        for p in (self.bandeja, self.xvfb):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()

    def x(self, *args, verificar=True):
        r = subprocess.run(list(args), env=self.ambiente, capture_output=True, text=True)
        if verificar and r.returncode != 0:
            raise AssertionError(f"{args}: {r.stderr}")
        return r.stdout.strip()

    def janelas(self, titulo, classe="miru-cliente"):
        """Visible windows of that exact title and class."""
        r = self.x("xdotool", "search", "--onlyvisible", "--name", f"^{titulo}$", verificar=False)
        return [int(j) for j in r.split()
                if f'"{classe}"' in self.x("xprop", "-id", j, "WM_CLASS", verificar=False)]

    def janela(self, titulo, prazo=20.0, cliente=None):
        try:
            return esperar(lambda: (self.janelas(titulo) or [None])[0], prazo, o_que=f"janela {titulo!r}")
        except AssertionError as e:
            self.foto("sem-janela")
            raise AssertionError(f"{e}; log do cliente:\n{cliente.saida() if cliente else '?'}")

    def foco(self):
        return int(self.x("xdotool", "getwindowfocus"))

    def ler_bandeja(self, espera):
        # A thread drains the tray's output: a buffered pipe and select() do not mix.
        try:
            while True:
                self.icones.append(self.fila_da_bandeja.get(timeout=espera))
                espera = 0.0 if espera == 0 else min(espera, 0.2)
        except queue.Empty:
            pass

    def marcar_bandeja(self):
        """Forgets the icons docked so far (those of earlier clients)."""
        self.ler_bandeja(0)
        self.marca = len(self.icones)

    def icone_da_bandeja(self):
        # An icon may be docked more than once while it settles: the live one is the last, once
        # the tray has been quiet for a moment.
        esperar(lambda: self.ler_bandeja(0.2) or len(self.icones) > self.marca, 15,
                o_que="um icone na bandeja")
        self.ler_bandeja(1.0)
        return self.icones[-1]

    def escolher_na_bandeja(self, posicao):
        """Opens the tray icon's menu and picks the item at `posicao` (1 = first)."""
        icone = self.icone_da_bandeja()
        # The toolkit's menu says nothing when it is up or has moved: paced.
        self.x("xdotool", "mousemove", "--window", str(icone), "8", "8", "click", "3")
        time.sleep(0.7)
        for _ in range(posicao):
            self.x("xdotool", "key", "Down")
            time.sleep(0.15)
        self.x("xdotool", "key", "Return")

    def pedir_fechamento(self, janela):
        self.x(os.path.join(FERRAMENTAS, "miru-teste-fechar_janela"), str(janela))

    def digitar(self, janela, *campos):
        """Types each text into the focused field of `janela`, Tab between them, Return at the end."""
        # No window manager here: the keyboard goes where it is set, or under the pointer.
        self.x("xdotool", "mousemove", "--window", str(janela), "10", "10")
        self.x("xdotool", "windowfocus", "--sync", str(janela))
        for i, texto in enumerate(campos):
            if i:
                self.x("xdotool", "key", "Tab")
            self.x("xdotool", "type", "--delay", "20", texto)
        self.x("xdotool", "key", "Return")

    def clicar(self, janela, x, y):
        """A left click at (x, y) of the window's client area."""
        self.x("xdotool", "mousemove", "--window", str(janela), str(x), str(y), "click", "1")

    def cor(self, janela, x, y):
        """The (r, g, b) of one pixel of the window, or None while it cannot be read."""
        texto = self.x("import", "-window", str(janela), "-crop", f"1x1+{x}+{y}", "txt:-", verificar=False)
        # "0,0: (65535,65535,65535)  #FFFFFFFFFFFF  white": the hex field is always there (the
        # last one is a colour's name when it has one).
        achado = re.search(r"#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{12})\b", texto.splitlines()[-1] if texto else "")
        if not achado:
            return None
        digitos = achado.group(1)
        largura = len(digitos) // 3
        return tuple(int(digitos[i * largura:(i + 1) * largura][:2], 16) for i in range(3))

    def esperar_laranja(self, janela, x, y, o_que, prazo=30.0):
        """Waits until the brand orange (a page's main button) is drawn at (x, y)."""
        def laranja():
            c = self.cor(janela, x, y)
            return c is not None and c[0] > 200 and c[1] < 130 and c[2] < 90
        esperar(laranja, prazo, 0.25, o_que)

    def texto(self, janela, x, y, largura, altura):
        """The words drawn in that rectangle of the window, as OCR (tesseract, Portuguese) reads them."""
        imagem = subprocess.run(["import", "-window", str(janela), "-crop", f"{largura}x{altura}+{x}+{y}", "png:-"],
                                env=self.ambiente, capture_output=True, check=True).stdout
        lido = subprocess.run(["tesseract", "stdin", "stdout", "-l", "por"], input=imagem, capture_output=True,
                              check=True).stdout.decode()
        return " ".join(lido.split())

    def pixels(self, janela):
        """The window's pixels as (width, height, rgb bytes, 3 per pixel, row by row)."""
        geometria = self.x("xdotool", "getwindowgeometry", "--shell", str(janela))
        medidas = dict(l.split("=", 1) for l in geometria.splitlines() if "=" in l)
        largura, altura = int(medidas["WIDTH"]), int(medidas["HEIGHT"])
        dados = subprocess.run(["import", "-window", str(janela), "-depth", "8", "rgb:-"], env=self.ambiente,
                               capture_output=True, check=True).stdout
        return largura, altura, dados

    def foto(self, nome):
        os.makedirs(ARTEFATOS, exist_ok=True)
        self.x("import", "-window", "root", os.path.join(ARTEFATOS, nome + ".png"), verificar=False)


class Cliente:
    """The real client with a private data folder and the given environment."""

    def __init__(self, tela, dados, **variaveis):
        self.ambiente = dict(tela.ambiente, XDG_DATA_HOME=dados, HOME=dados)
        for nome in [n for n in self.ambiente if n.startswith("MIRU_CLIENTE_")]:
            del self.ambiente[nome]
        self.ambiente.update(variaveis)
        self.log = tempfile.TemporaryFile(mode="w+")
        self.processo = subprocess.Popen([CLIENTE], env=self.ambiente, stdout=self.log,
                                         stderr=subprocess.STDOUT)

    def esperar_fim(self, prazo=20.0):
        try:
            return self.processo.wait(prazo)
        except subprocess.TimeoutExpired:
            raise AssertionError("o cliente nao terminou; log:\n" + self.saida())

    def saida(self):
        self.log.seek(0)
        return self.log.read()

    def encerrar(self):
        if self.processo.poll() is None:
            self.processo.kill()
            self.processo.wait()
        self.log.close()


class TesteDesktop(unittest.TestCase):
    """One X server per test class; a fresh data folder per test."""

    @classmethod
    def setUpClass(cls):
        if not os.path.exists(CLIENTE):
            raise RuntimeError(f"{CLIENTE} nao existe: construa antes (./test faz isso)")
        cls.tela = Tela()

    @classmethod
    def tearDownClass(cls):
        cls.tela.fechar()

    def setUp(self):
        self.dados = tempfile.mkdtemp(prefix="miru-desktop-")
        self.tela.marcar_bandeja()
        self.clientes = []

    def tearDown(self):
        achados = []
        for c in self.clientes:
            if not c.log.closed:
                achados += criticos(c.saida())
            c.encerrar()
        shutil.rmtree(self.dados, ignore_errors=True)
        self.assertEqual(achados, [], "avisos criticos do GLib/GTK no cliente")

    def cliente(self, **variaveis):
        c = Cliente(self.tela, self.dados, **variaveis)
        self.clientes.append(c)
        return c


class TesteComBackend(TesteDesktop):
    """A desktop test class with the backend simulator of its own (self.backend)."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.backend = Backend()

    @classmethod
    def tearDownClass(cls):
        cls.backend.fechar()
        super().tearDownClass()



class TesteComBarramento(TesteComBackend):
    """With a session bus of its own too (self.barramento), which records the notices shown."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.barramento = Barramento()

    @classmethod
    def tearDownClass(cls):
        cls.barramento.fechar()
        super().tearDownClass()

class Backend:
    """The local backend simulator on an ephemeral port, with its control endpoint."""

    def __init__(self):
        import json as _json
        self._json = _json
        self.pasta = tempfile.mkdtemp(prefix="miru-backend-")
        arquivo = os.path.join(self.pasta, "enderecos.env")
        self.log = open(os.path.join(self.pasta, "backend.log"), "w+")
        self.processo = subprocess.Popen(
            [os.path.join(BUILD, "miru-backend-dev"), "--porta", "0", "--enderecos", arquivo],
            stdout=subprocess.DEVNULL, stderr=self.log)
        esperar(lambda: os.path.exists(arquivo), 20, o_que="o simulador do backend")
        self.enderecos = {}
        with open(arquivo) as f:
            for linha in f:
                if "=" in linha and not linha.startswith("#"):
                    nome, valor = linha.strip().split("=", 1)
                    self.enderecos[nome] = valor

    def fechar(self):
        self.processo.terminate()
        self.processo.wait(10)
        self.log.close()
        shutil.rmtree(self.pasta, ignore_errors=True)

    def linhas_do_log(self):
        self.log.flush()
        with open(self.log.name) as f:
            return f.read().splitlines()

    def esperar_log(self, trecho, prazo=30.0, depois=0):
        """The first log line after line `depois` that holds `trecho`; returns its index."""
        def achar():
            linhas = self.linhas_do_log()
            return next((i + 1 for i in range(depois, len(linhas)) if trecho in linhas[i]), None)
        try:
            return esperar(achar, prazo, 0.2, f"{trecho!r} no log do backend") - 1
        except AssertionError as e:
            raise AssertionError(f"{e}:\n" + "\n".join(self.linhas_do_log()[-30:]))

    def pedir(self, metodo, caminho, corpo=None):
        import urllib.request
        dados = None if corpo is None else self._json.dumps(corpo).encode()
        pedido = urllib.request.Request(self.enderecos["MIRU_BACKEND_CONTROLE"] + caminho, data=dados,
                                        method=metodo, headers={"content-type": "application/json"})
        with urllib.request.urlopen(pedido, timeout=70) as r:
            texto = r.read().decode()
            return self._json.loads(texto) if texto else None

    def comando(self, conta, metodo, carga=None):
        corpo = {"contaId": conta, "metodo": metodo}
        if carga is not None:
            corpo["carga"] = carga
        return self.pedir("POST", "/comandos", corpo)["comandoId"]

    def resposta(self, comando_id, prazo_ms=30000):
        r = self.pedir("GET", f"/comandos/{comando_id}?esperar={prazo_ms}")
        if not r.get("respondido"):
            raise AssertionError(f"sem resposta ao comando {comando_id}: {r}")
        return r["resultado"]

    def mensagens(self, **filtros):
        from urllib.parse import urlencode
        return self.pedir("GET", "/mensagens?" + urlencode(filtros))["itens"]

    def esperar_mensagem(self, condicao, prazo=40.0, o_que="mensagem", **filtros):
        return esperar(lambda: next((m for m in self.mensagens(**filtros) if condicao(m["mensagem"])), None),
                       prazo, 0.3, o_que)


class Retransmissor:
    """A TCP relay in front of the backend's channel: stopping it is, for the client, the backend
    gone (connections end, new ones are refused); starting it again on the same port brings it
    back with the same backend, tokens and all."""

    def __init__(self, destino):
        self.destino = destino
        self.porta = None
        self.ouvinte = None
        self.conexoes = []
        self.congeladas = set()  # sockets whose bytes are swallowed, not passed on
        self.trava = threading.Lock()

    def iniciar(self):
        self.ouvinte = socket.socket()
        self.ouvinte.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.ouvinte.bind(("127.0.0.1", self.porta or 0))
        self.ouvinte.listen()
        self.porta = self.ouvinte.getsockname()[1]
        threading.Thread(target=self._aceitar, args=(self.ouvinte,), daemon=True).start()

    def _aceitar(self, ouvinte):
        while True:
            try:
                cliente, _ = ouvinte.accept()
            except OSError:
                return
            servidor = socket.create_connection(self.destino)
            with self.trava:
                self.conexoes += [cliente, servidor]
            for de, para in ((cliente, servidor), (servidor, cliente)):
                threading.Thread(target=self._copiar, args=(de, para), daemon=True).start()

    def congelar(self):
        """The open connections go silent both ways and stay open, as behind a dead network;
        new ones pass."""
        with self.trava:
            self.congeladas.update(self.conexoes)

    def _copiar(self, de, para):
        try:
            while dados := de.recv(65536):
                with self.trava:
                    congelada = de in self.congeladas
                if not congelada:
                    para.sendall(dados)
        except OSError:
            pass
        for s in (de, para):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def parar(self):
        # shutdown first: a close alone leaves the thread blocked in accept() holding the
        # listening socket open, and new connections would still be taken.
        try:
            self.ouvinte.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.ouvinte.close()
        with self.trava:
            for s in self.conexoes:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                s.close()
            self.conexoes = []


def barramento_com_servico(ferramenta, variavel, nome):
    """A private bus (its folder, daemon and address) with one of the test tools serving on it,
    the tool told of the bus by `variavel`; once the tool said it is ready."""
    pasta = tempfile.mkdtemp(prefix=f"{ferramenta}-")
    daemon = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address=unix:path={pasta}/bus",
         "--print-address"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    endereco = daemon.stdout.readline().strip()
    if not endereco:
        raise RuntimeError("o dbus-daemon nao iniciou")
    servico = subprocess.Popen([os.path.join(FERRAMENTAS, ferramenta)], env=dict(os.environ, **{variavel: endereco}),
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    if servico.stdout.readline().strip() != "pronta":
        raise RuntimeError(f"{nome} nao iniciou")
    return pasta, daemon, endereco, servico


def retransmissor_do_canal(backend):
    """A Retransmissor in front of the backend's channel, started, and the channel address through it."""
    canal = backend.enderecos["MIRU_CLIENTE_CANAL_URL"]
    hospedeiro = canal.split("//")[1].split("/")[0]
    retransmissor = Retransmissor((hospedeiro.split(":")[0], int(hospedeiro.split(":")[1])))
    retransmissor.iniciar()
    return retransmissor, canal.replace(hospedeiro, f"127.0.0.1:{retransmissor.porta}")


class Login1:
    """A private bus as the system bus, with a stand-in for logind's sleep signal on it: give the
    client `ambiente()` and call acordar() for "the machine woke up"."""

    def __init__(self):
        self.pasta, self.daemon, self.endereco, self.servico = barramento_com_servico(
            "miru-teste-login1", "DBUS_SYSTEM_BUS_ADDRESS", "o logind de teste")

    def ambiente(self):
        return {"DBUS_SYSTEM_BUS_ADDRESS": self.endereco}

    def acordar(self):
        self.servico.stdin.write("acordar\n")
        self.servico.stdin.flush()
        if self.servico.stdout.readline().strip() != "acordou":
            raise RuntimeError("o logind de teste nao emitiu o sinal")

    def fechar(self):
        for p in (self.servico, self.daemon):
            p.terminate()
            p.wait(10)
        for f in (self.servico.stdin, self.servico.stdout, self.daemon.stdout):
            f.close()
        shutil.rmtree(self.pasta, ignore_errors=True)


class Barramento:
    """A private session bus with a stand-in notification service on it."""

    def __init__(self):
        self.pasta, self.daemon, self.endereco, self.servico = barramento_com_servico(
            "miru-teste-notificacoes", "DBUS_SESSION_BUS_ADDRESS", "o servico de notificacoes de teste")
        self.fila = queue.Queue()
        self.avisos = []

        def ler():
            for linha in self.servico.stdout:
                if linha.startswith("aviso "):
                    numero, titulo, corpo = linha[len("aviso "):].rstrip("\n").split("\t")
                    self.fila.put({"id": int(numero), "titulo": titulo, "corpo": corpo})
        threading.Thread(target=ler, daemon=True).start()

    def recebidos(self):
        while True:
            try:
                self.avisos.append(self.fila.get_nowait())
            except queue.Empty:
                return list(self.avisos)

    def clicar(self, aviso):
        self.servico.stdin.write(f"clicar {aviso['id']}\n")
        self.servico.stdin.flush()

    def fechar(self):
        for p in (self.servico, self.daemon):
            p.terminate()
            p.wait(10)
        shutil.rmtree(self.pasta, ignore_errors=True)
