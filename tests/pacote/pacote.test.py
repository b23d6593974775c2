"""The Debian package as a company's administrator meets it: built by the build, linted, installed
with apt-get, the installed client run and checked by the checklist program, then purged, leaving
nothing behind outside the sellers' own data folders. Runs as root (apt-get)."""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "desktop"))
from apoio import BUILD, RAIZ, Tela  # noqa: E402

PACOTE = "miru-cliente"
ID = "br.com.miru.cliente"
INSTALADO = "/usr/bin/miru-cliente"
# Where a package may leave files; apt's and dpkg's own records are theirs, not ours.
VIGIADAS = ["/usr", "/etc", "/opt", "/var/lib", "/var/cache", "/var/opt"]
DE_APT = re.compile(r"^/var/(lib/(apt|dpkg|ucf)|cache/(apt|debconf)|lib/systemd/deb-systemd)(/|$)")


def rodar(*comando, verificar=True, **opcoes):
    r = subprocess.run(list(comando), capture_output=True, text=True, **opcoes)
    if verificar and r.returncode != 0:
        raise AssertionError(f"{' '.join(comando)} terminou com {r.returncode}:\n{r.stdout}\n{r.stderr}")
    return r


def versao_do_projeto():
    with open(os.path.join(RAIZ, "CMakeLists.txt")) as f:
        return re.search(r"project\(miru_cliente VERSION (\S+)", f.read()).group(1)


def instalado(pacote=PACOTE):
    r = rodar("dpkg-query", "-W", "-f=${Status}", pacote, verificar=False)
    return r.returncode == 0 and "install ok installed" in r.stdout


def purgar():
    if rodar("dpkg-query", "-W", PACOTE, verificar=False).returncode == 0:
        rodar("apt-get", "purge", "-y", "-q", PACOTE, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def pacotes_instalados():
    r = rodar("dpkg-query", "-W", "-f=${binary:Package}\\t${db:Status-Abbrev}\\n")
    return {l.split("\t")[0] for l in r.stdout.splitlines() if l.split("\t")[1].startswith("ii")}


def arquivos_do_sistema():
    caminhos = set()
    for raiz in VIGIADAS:
        for pasta, pastas, arquivos in os.walk(raiz):
            if DE_APT.match(pasta):
                pastas[:] = []
                continue
            caminhos.update(os.path.join(pasta, n) for n in pastas + arquivos)
    return caminhos


class Pacote(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if os.geteuid() != 0:
            raise RuntimeError("instalar o pacote pede root (apt-get)")
        # One command of the build makes both packages.
        rodar("cmake", "--build", BUILD, "--target", "miru-pacote")
        cls.versao = versao_do_projeto()
        cls.deb = os.path.join(BUILD, "pacotes", f"{PACOTE}_{cls.versao}_amd64.deb")
        cls.dbgsym = os.path.join(BUILD, "pacotes", f"{PACOTE}-dbgsym_{cls.versao}_amd64.ddeb")
        cls.conteudo = tempfile.mkdtemp(prefix="miru-teste-pacote-")
        rodar("dpkg-deb", "-x", cls.deb, cls.conteudo)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.conteudo, ignore_errors=True)

    def campo(self, nome, deb=None):
        return rodar("dpkg-deb", "-f", deb or self.deb, nome).stdout.strip()

    def test_nome_conteudo_e_dependencias(self):
        arquivos = set(rodar("dpkg-deb", "-c", self.deb).stdout.split())
        for esperado in [INSTALADO, f"/usr/share/applications/{ID}.desktop", f"/usr/share/metainfo/{ID}.metainfo.xml",
                         "/usr/share/man/man1/miru-cliente.1.gz", f"/usr/share/icons/hicolor/scalable/apps/{ID}.svg",
                         *(f"/usr/share/icons/hicolor/{t}x{t}/apps/{ID}.png" for t in (16, 32, 48, 64, 128, 256))]:
            self.assertIn("." + esperado, arquivos)
        binario = os.path.join(self.conteudo, INSTALADO.lstrip("/"))
        self.assertIn("stripped", rodar("file", binario).stdout)
        self.assertNotIn("not stripped", rodar("file", binario).stdout)
        # The symbols are in the other package, under the binary's build id.
        id_de_build = re.search(r"BuildID\[sha1\]=([0-9a-f]+)", rodar("file", binario).stdout).group(1)
        simbolos = rodar("dpkg-deb", "-c", self.dbgsym).stdout
        self.assertIn(f"/usr/lib/debug/.build-id/{id_de_build[:2]}/{id_de_build[2:]}.debug", simbolos)
        self.assertEqual(self.campo("Version"), self.versao)
        self.assertEqual(self.campo("Architecture"), "amd64")
        depende = self.campo("Depends")
        # Found in the binary by dpkg-shlibdeps, and the pieces named by hand.
        for nome in ["libwebkit2gtk-4.1-0", "libgtk-3-0", "libc6", "libsodium23",
                     "hunspell-pt-br", "libayatana-appindicator3-1", "bubblewrap"]:
            self.assertRegex(depende, rf"(^|, ){re.escape(nome)}( \(|,|$)")
        self.assertEqual(self.campo("Package", self.dbgsym), f"{PACOTE}-dbgsym")
        self.assertEqual(self.campo("Depends", self.dbgsym), f"{PACOTE} (= {self.versao})")

    def test_lintian_e_validadores(self):
        r = rodar("lintian", "--fail-on", "error,warning", "--display-info", "--no-tag-display-limit", self.deb,
                  verificar=False)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        etiquetas = [l for l in r.stdout.splitlines() if re.match(r"^[EWI]: ", l)]
        self.assertEqual(etiquetas, [], r.stdout)
        desktop = os.path.join(self.conteudo, f"usr/share/applications/{ID}.desktop")
        r = rodar("desktop-file-validate", desktop, verificar=False)
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))
        metainfo = os.path.join(self.conteudo, f"usr/share/metainfo/{ID}.metainfo.xml")
        r = rodar("appstreamcli", "validate", "--no-net", "--pedantic", metainfo, verificar=False)
        self.assertEqual(r.returncode, 0, r.stdout)
        with open(metainfo) as f:
            self.assertIn(f'<release version="{self.versao}"', f.read())
        with open(desktop) as f:
            entrada = f.read()
        # The window's class (the program's name, as GTK sets it) groups it with this entry.
        self.assertIn("StartupWMClass=miru-cliente\n", entrada)
        self.assertIn(f"Icon={ID}\n", entrada)
        manual = rodar("man", "-l", os.path.join(self.conteudo, "usr/share/man/man1/miru-cliente.1.gz"),
                       env=dict(os.environ, MANWIDTH="200", MAN_KEEP_FORMATTING="")).stdout
        for variavel in ["MIRU_CLIENTE_TOKEN", "MIRU_CLIENTE_DOWNLOAD_URL", "MIRU_CLIENTE_PROXY_SENHA", "--version"]:
            self.assertIn(variavel, manual)

    def test_instalado_rodado_e_removido_sem_sobras(self):
        purgar()  # a previous run that died half-way
        antes_pacotes = pacotes_instalados()
        antes = arquivos_do_sistema()
        ambiente = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        try:
            rodar("apt-get", "install", "-y", "-q", os.path.abspath(self.deb), env=ambiente)
            self.assertTrue(instalado())
            self.assertEqual(rodar(INSTALADO, "--version").stdout, f"MIRU Cliente {self.versao}\n")
            self.assertEqual(rodar("sh", "-c", "command -v miru-cliente").stdout.strip(), INSTALADO)
            self.verificar_o_instalado()
        finally:
            purgar()
        self.assertFalse(instalado())
        self.assertFalse(os.path.exists(INSTALADO))
        # What is new on the system belongs to the packages apt brought in for it, nothing else.
        trazidos = pacotes_instalados() - antes_pacotes
        deles = set()
        for p in trazidos:
            deles.update(rodar("dpkg-query", "-L", p).stdout.splitlines())
        sobras = sorted(c for c in arquivos_do_sistema() - antes if c not in deles)
        self.assertEqual(sobras, [])

    def verificar_o_instalado(self):
        tela = Tela()
        try:
            relatorio = os.path.join(tempfile.mkdtemp(prefix="miru-teste-pacote-verificador-"), "relatorio.txt")
            ambiente = dict(tela.ambiente)
            # Nobody answers the questions meant for a person here: they are counted apart, and
            # the verdict is the automatic items'.
            r = subprocess.run([os.path.join(BUILD, "miru-verificador"), "--cliente", INSTALADO, "--relatorio", relatorio],
                               env=ambiente, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=170)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            with open(relatorio) as f:
                self.assertRegex(f.read(), r"\nresultado: tudo ok\n(itens sem resposta de uma pessoa: \d+\n)?$")
        finally:
            tela.fechar()


if __name__ == "__main__":
    unittest.main(verbosity=2)
