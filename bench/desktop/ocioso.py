"""What an idle screen of the shell page costs: the CPU time of the client's whole process tree
(the program, its WebKit web and network processes, the sandbox's helpers) over a stretch of
idle time on each screen, in % of one core, beside the same figure for a bare WebKitGTK window
showing a blank document. Called by `run --so ocioso`; see README.md beside this file."""
import os
import shutil
import tempfile
import time

import apoio

PISO = os.path.join(apoio.BUILD, "bench", "bench-desktop-piso")
META_POR_CENTO = 1.0  # of one core, for every screen
ASSENTAR_S = 5.0  # after a screen's data has come: its photos, its first paints
# The screens' own clocks (the waiting field, the home and dashboard queries) move every 30 s: a
# shorter stretch would see that step in some runs and not in others.
MEDIR_S = 30.0
TIQUES_POR_S = os.sysconf("SC_CLK_TCK")
RESOLUCAO = 100.0 / TIQUES_POR_S / MEDIR_S  # one clock tick over the stretch, in % of a core

SENHA = "miru-demo-2025"
VENDEDORA = "vera@aurora.demo"  # the personal home: her numbers, her waiting contacts, her score
ADMINISTRADOR = "tiago@aurora.demo"  # the company dashboard as home, and the users' screen
ENTRAR_NA_PAGINA = (323, 502)  # the page's sign-in button, in the 1280x800 shell window
# The side menu's items are 40 px apart from the first, "Inicio"; which items there are depends
# on the person's permissions.
MENU_DA_VENDEDORA = ("Inicio", "Blacklist", "Conversa")
MENU_DO_ADMINISTRADOR = ("Inicio", "Blacklist", "Equipes", "Usuarios", "Conversa")
# A number that never finishes loading: its tab stays "conectando" for as long as we look.
CONTA_CONECTANDO = "conta-norte-1"
WHATSAPP_CARREGANDO = "?inicio=carregando&painel=0"

PAGINA_EM_BRANCO = "<!doctype html><html><head><meta charset=\"utf-8\"><title>piso</title></head><body></body></html>"


def _tiques(pid):
    """utime + stime of the process and of its children already waited for (a page process that
    ended during the stretch is in its parent's figure)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            campos = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return 0
    return sum(int(c) for c in campos[11:15])


def cpu_por_cento(raiz, arvore, segundos):
    """The tree's CPU time over `segundos` of wall time, in % of one core; the tree is read at
    both ends, so a process born in between counts from zero."""
    inicio = sum(_tiques(p) for p in arvore(raiz))
    relogio = time.monotonic()
    time.sleep(segundos)
    fim = sum(_tiques(p) for p in arvore(raiz))
    return 100.0 * (fim - inicio) / TIQUES_POR_S / (time.monotonic() - relogio)


class Medidor:
    """One figure per screen, beside the floor's; the X server's share as a note (it draws what the
    page repaints) when the display is ours."""

    def __init__(self, tela, arvore):
        self.tela = tela
        self.arvore = arvore
        self.piso = None
        self.perdeu = False

    def _medir(self, processo):
        xvfb = getattr(self.tela, "xvfb", None)
        antes = _tiques(xvfb.pid) if xvfb else 0
        valor = cpu_por_cento(processo.pid, self.arvore, MEDIR_S)
        servidor = 100.0 * (_tiques(xvfb.pid) - antes) / TIQUES_POR_S / MEDIR_S if xvfb else None
        return valor, servidor

    def medir_piso(self, processo):
        self.piso, servidor = self._medir(processo)
        print(f"{'ocioso: piso, pagina em branco':<44} {self.piso:6.2f} % de um nucleo"
              + (f"   (servidor X {servidor:.2f} %)" if servidor is not None else ""), flush=True)

    def medir_tela(self, rotulo, processo, com_meta=True):
        """With com_meta False the figure is shown and counts for nothing: a screen still moving
        by design, not yet idle."""
        valor, servidor = self._medir(processo)
        if com_meta:
            self.perdeu |= valor > META_POR_CENTO
        # A floor under one clock tick is read as one tick: the ratio is then a lower bound.
        razao = f"{valor / self.piso:5.1f}x" if self.piso else f">={valor / RESOLUCAO:4.1f}x"
        fim = f"(meta <= {META_POR_CENTO:g} % de um nucleo)" if com_meta else "(sem meta: ainda nao parada)"
        print(f"{'ocioso: ' + rotulo:<44} {valor:6.2f} % piso {self.piso:5.2f} % razao {razao} {fim}"
              + (f"   (servidor X {servidor:.2f} %)" if servidor is not None else ""), flush=True)


class Sessao:
    """One client, signed in at the page's own sign-in screen, moved around by clicks."""

    def __init__(self, tela, backend, abrir_programa, arvore, email, menu):
        self.tela = tela
        self.arvore = arvore
        self.backend = backend
        self.email = email
        self.menu = menu
        token = backend.pedir("POST", "/tokens-canal", {"email": email})["tokenCanal"]
        enderecos = backend.enderecos
        self.marca = len(backend.linhas_do_log())
        self.programa = abrir_programa(
            tela, "cliente",
            MIRU_CLIENTE_TOKEN=token,
            MIRU_CLIENTE_API_URL=enderecos["MIRU_CLIENTE_API_URL"],
            MIRU_CLIENTE_CANAL_URL=enderecos["MIRU_CLIENTE_CANAL_URL"],
            MIRU_CLIENTE_DOWNLOAD_URL=enderecos["MIRU_CLIENTE_API_URL"],
            MIRU_CLIENTE_URL=enderecos["MIRU_CLIENTE_URL"] + WHATSAPP_CARREGANDO)
        try:
            self.janela = tela.janela("MIRU", 30, cliente=self.programa)
            # A fresh data folder: the page asks for its own sign-in.
            self.esperar_pedido("POST /v1/auth/refresh 401")
            tela.esperar_laranja(self.janela, *ENTRAR_NA_PAGINA, "o formulario de entrada da pagina")
        except BaseException:
            self.programa.fechar()
            raise

    def esperar_pedido(self, trecho):
        try:
            self.marca = self.backend.esperar_log(trecho, 60, self.marca) + 1
        except AssertionError as e:
            raise AssertionError(f"{self.email}: {e}\nsaida do cliente:\n{self.programa.saida()[-2000:]}")

    def entrar(self):
        self.tela.digitar(self.janela, self.email, SENHA)
        self.esperar_pedido("GET /v1/inicio 200")

    def ir(self, item, pedido=None):
        """Clicks the side menu's item and waits for the screen's request, when it has one."""
        self.tela.clicar(self.janela, 66, 90 + 40 * self.menu.index(item))
        if pedido:
            self.esperar_pedido(pedido)

    def abrir_conta_conectando(self):
        """Opens a number whose page never finishes loading (nobody answers its command): the
        tab is there once the tree has the page's process."""
        antes = set(self.arvore(self.programa.processo.pid))
        self.backend.comando(CONTA_CONECTANDO, "abrirSessao")
        apoio.esperar(lambda: set(self.arvore(self.programa.processo.pid)) - antes, 30, 0.2,
                      f"o processo da pagina de {CONTA_CONECTANDO}")

    def medir(self, medidor, rotulo, foto, assentar=ASSENTAR_S, com_meta=True):
        time.sleep(assentar)
        medidor.medir_tela(rotulo, self.programa.processo, com_meta)
        self.tela.foto(f"ocioso-{foto}")  # after the stretch: a screenshot is work of its own

    def fechar(self):
        self.programa.fechar()


def medir(tela, backend, abrir_programa, arvore):
    """Every screen's idle figure beside the blank page's; True when a screen missed the goal."""
    medidor = Medidor(tela, arvore)
    pasta = tempfile.mkdtemp(prefix="miru-bench-em-branco-")
    try:
        with open(os.path.join(pasta, "index.html"), "w") as f:
            f.write(PAGINA_EM_BRANCO)
        piso = abrir_programa(tela, "piso", [PISO, "pagina", pasta])
        try:
            apoio.esperar(lambda: tela.janelas("piso", classe="bench-desktop-piso"), 30, 0.2, "a janela do piso")
            time.sleep(ASSENTAR_S)
            medidor.medir_piso(piso.processo)
        finally:
            piso.fechar()
    finally:
        shutil.rmtree(pasta, ignore_errors=True)

    s = Sessao(tela, backend, abrir_programa, arvore, VENDEDORA, MENU_DA_VENDEDORA)
    try:
        s.medir(medidor, "tela de entrada da pagina", "entrada")
        s.entrar()
        s.medir(medidor, "Inicio da vendedora (esperando resposta)", "inicio")
        s.ir("Blacklist", "GET /v1/optout")
        s.medir(medidor, "Blacklist", "blacklist")
        s.ir("Conversa")
        s.medir(medidor, "Conversa sem numero aberto", "conversa")
        s.ir("Blacklist")  # its list is in the page's cache by now
        s.abrir_conta_conectando()
        # Its tab's dot blinks for the first 30 s of the state, then rests.
        s.medir(medidor, "Blacklist, numero conectando: 1os 30 s", "blacklist-conectando-piscando", 0, False)
        s.medir(medidor, "Blacklist, numero conectando", "blacklist-conectando")
    finally:
        s.fechar()

    s = Sessao(tela, backend, abrir_programa, arvore, ADMINISTRADOR, MENU_DO_ADMINISTRADOR)
    try:
        s.entrar()
        s.esperar_pedido("GET /v1/metricas")
        s.medir(medidor, "Inicio da empresa (painel)", "painel")
        s.ir("Usuarios", "GET /v1/usuarios 200")
        s.medir(medidor, "Usuarios", "usuarios")
        s.ir("Equipes", "GET /v1/equipes 200")
        s.medir(medidor, "Equipes", "equipes")
    finally:
        s.fechar()
    print(f"  cada tela parada {MEDIR_S:g} s, {ASSENTAR_S:g} s depois de carregada; a arvore inteira "
          f"do programa (processos de pagina e de rede inclusive); um tique do relogio = {RESOLUCAO:.2f} %",
          flush=True)
    return medidor.perdeu
