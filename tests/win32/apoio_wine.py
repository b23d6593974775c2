"""Helpers of the Windows tests that run the real client and its installer under Wine: a display
(the current one, else an Xvfb of our own), the project's Wine prefix, windows found by name."""
import glob
import os
import subprocess
import sys

RAIZ = os.environ.get("MIRU_RAIZ") or os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(RAIZ, "build-windows")
WINE = os.environ.get("MIRU_WINE") or os.path.join(RAIZ, "scripts", "windows", "wine.sh")
CACHE = os.environ.get("MIRU_CACHE_WINDOWS") or os.path.join(
    os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache"), "miru-windows")
PREFIXO = subprocess.run([WINE, "--prefixo"], env=dict(os.environ, MIRU_CACHE_WINDOWS=CACHE),
                         capture_output=True, text=True, check=True).stdout.strip()
ARTEFATOS = os.path.join(BUILD, "artefatos")
os.makedirs(ARTEFATOS, exist_ok=True)

sys.path.insert(0, os.path.join(RAIZ, "tests", "desktop"))
from apoio import esperar  # noqa: E402  (the desktop tests' helper, shared)


class Tela:
    """The display the Wine programs and xdotool share."""

    def __init__(self):
        self.xvfb = None
        if os.environ.get("DISPLAY"):
            self.display = os.environ["DISPLAY"]
        else:
            leitura, escrita = os.pipe()
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(escrita), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                pass_fds=(escrita,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(escrita)
            with os.fdopen(leitura) as f:
                self.display = ":" + f.readline().strip()
        self.ambiente = dict(os.environ, DISPLAY=self.display, MIRU_CACHE_WINDOWS=CACHE)
        for nome in list(self.ambiente):
            if nome.startswith("MIRU_CLIENTE_"):
                del self.ambiente[nome]

    def fechar(self):
        ambiente = dict(self.ambiente, WINEPREFIX=PREFIXO)
        try:
            subprocess.run(["wineserver", "-w"], env=ambiente, timeout=60)
        except subprocess.TimeoutExpired:
            # A program a failed test left open would hold the next test's files: end them all.
            subprocess.run(["wineserver", "-k"], env=ambiente, timeout=60)
            raise
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait(10)

    def wine(self, *argumentos, **opcoes):
        """Starts a Windows program; its standard error is kept in `saida`."""
        return subprocess.Popen([WINE, *argumentos], env=self.ambiente, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, errors="replace", **opcoes)

    def janelas(self, nome):
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", nome], env=self.ambiente,
                           capture_output=True, text=True)
        return r.stdout.split()

    def foto(self, nome):
        caminho = os.path.join(ARTEFATOS, nome)
        subprocess.run(["import", "-window", "root", caminho], env=self.ambiente, check=True)
        return caminho

    def tecla(self, janela, tecla):
        subprocess.run(["xdotool", "windowactivate", "--sync", janela], env=self.ambiente)
        subprocess.run(["xdotool", "key", "--window", janela, tecla], env=self.ambiente, check=True)


def pasta_do_usuario():
    """The Wine user's profile folder in the prefix (drive_c/users/<name>)."""
    candidatas = [p for p in glob.glob(os.path.join(PREFIXO, "drive_c", "users", "*"))
                  if os.path.basename(p) != "Public"]
    if len(candidatas) != 1:
        raise AssertionError(f"perfis no prefixo: {candidatas}")
    return candidatas[0]
