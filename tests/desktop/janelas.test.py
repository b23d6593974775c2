"""The real client under Xvfb: login or shell at start, tray, second start, ways to end, and
what it leaves for a support person."""
import glob
import os
import re
import resource
import signal
import stat
import subprocess
import unittest

from apoio import CLIENTE, Barramento, TesteDesktop, esperar


class Janelas(TesteDesktop):
    def test_sem_token_abre_login_e_bandeja(self):
        c = self.cliente()
        self.tela.janela("Entrar no MIRU", cliente=c)
        self.tela.icone_da_bandeja()
        self.assertEqual(self.tela.janelas("MIRU"), [], "no shell window before a login")
        self.tela.foto("login")
        self.assertIsNone(c.processo.poll())

    def test_token_no_ambiente_abre_a_casca(self):
        self.cliente(MIRU_CLIENTE_TOKEN="tok-teste")
        casca = self.tela.janela("MIRU")
        largura, altura = self.tela.x("xdotool", "getwindowgeometry", "--shell", str(casca)) \
            .split("WIDTH=")[1].split("\n")[0], None
        self.assertEqual(largura, "1280")
        self.assertEqual(self.tela.janelas("Entrar no MIRU"), [])
        self.tela.foto("casca")

    def test_segunda_partida_sai_com_zero_e_traz_a_primeira(self):
        self.cliente(MIRU_CLIENTE_TOKEN="tok-teste")
        casca = self.tela.janela("MIRU")
        # Something else takes the focus first.
        outro = subprocess.Popen(["xmessage", "-name", "outro", "outro"], env=self.tela.ambiente)
        try:
            janela_outro = esperar(lambda: self.tela.x("xdotool", "search", "--onlyvisible",
                                                         "--classname", "outro", verificar=False),
                                   o_que="janela do xmessage")
            self.tela.x("xdotool", "windowfocus", "--sync", janela_outro.split()[0])
            self.assertNotEqual(self.tela.foco(), casca)

            segunda = self.cliente()
            self.assertEqual(segunda.esperar_fim(), 0, segunda.saida())
            esperar(lambda: self.tela.foco() == casca, o_que="a casca com o foco")
            self.assertEqual(len(self.tela.janelas("MIRU")), 1)
        finally:
            outro.kill()
            outro.wait()

    def test_sair_pela_bandeja_durante_o_login(self):
        c = self.cliente()
        self.tela.janela("Entrar no MIRU", cliente=c)
        self.tela.escolher_na_bandeja(2)  # "Fechar o MIRU"
        self.assertEqual(c.esperar_fim(), 0, c.saida())

    def test_fechar_a_ultima_janela_encerra(self):
        for variaveis, titulo in (({}, "Entrar no MIRU"), ({"MIRU_CLIENTE_TOKEN": "t"}, "MIRU")):
            with self.subTest(titulo=titulo):
                c = self.cliente(**variaveis)
                janela = self.tela.janela(titulo, cliente=c)
                self.tela.pedir_fechamento(janela)
                self.assertEqual(c.esperar_fim(), 0, c.saida())

    def test_versao_sem_tela(self):
        r = subprocess.run([CLIENTE, "--version"], env={"PATH": os.environ["PATH"]}, capture_output=True,
                           text=True, timeout=20)
        self.assertEqual((r.returncode, r.stdout), (0, "MIRU Cliente 0.1.0\n"), r.stderr)

    def test_registros_em_arquivo_e_a_pasta_pela_bandeja(self):
        # The stand-in browser writes down its address and the environment it was given.
        aberto = os.path.join(self.dados, "navegador.txt")
        navegador = os.path.join(self.dados, "navegador.sh")
        with open(navegador, "w") as f:
            f.write(f'#!/bin/sh\nenv > "{aberto}.env"\nprintf "%s\\n" "$1" >> "{aberto}"\n')
        os.chmod(navegador, stat.S_IRWXU)
        c = self.cliente(MIRU_CLIENTE_TOKEN="tok-segredo-do-teste", MIRU_CLIENTE_NAVEGADOR=navegador,
                         MIRU_CLIENTE_PROXY="http://127.0.0.1:9", MIRU_CLIENTE_PROXY_USUARIO="ana",
                         MIRU_CLIENTE_PROXY_SENHA="senha-do-proxy")
        casca = self.tela.janela("MIRU", cliente=c)
        self.tela.escolher_na_bandeja(3)  # "Abrir a pasta de registros"
        registros = os.path.join(self.dados, "br.com.miru.cliente", "registros")
        esperar(lambda: os.path.exists(aberto), 15, 0.2, "a pasta no gerenciador de arquivos")
        with open(aberto) as f:
            self.assertEqual(f.read().split(), ["file://" + registros])
        with open(aberto + ".env") as f:
            ambiente = f.read()
        for segredo in ("MIRU_CLIENTE_TOKEN", "MIRU_CLIENTE_PROXY_USUARIO", "MIRU_CLIENTE_PROXY_SENHA"):
            self.assertNotIn(segredo + "=", ambiente)
        self.assertIn("MIRU_CLIENTE_PROXY=", ambiente)  # the rest of the environment goes on

        self.tela.pedir_fechamento(casca)
        self.assertEqual(c.esperar_fim(), 0, c.saida())
        arquivo = os.path.join(registros, "miru-cliente.log")
        self.assertEqual(stat.S_IMODE(os.stat(arquivo).st_mode), 0o600)
        self.assertEqual(stat.S_IMODE(os.stat(registros).st_mode), 0o700)
        with open(arquivo) as f:
            linhas = f.read().splitlines()
        erro = c.saida().splitlines()
        hora = re.compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z ")
        self.assertTrue(linhas and all(hora.match(l) for l in linhas), linhas)
        # Every line of the client's is in the file, as the error stream has it.
        self.assertEqual([l for l in erro if l.startswith("[miru]")], [l[25:] for l in linhas])
        partida = [l for l in linhas if " iniciando em linux-" in l]
        self.assertEqual(len(partida), 1, linhas)
        self.assertRegex(partida[0], r"\[miru\] MIRU Cliente 0\.1\.0 iniciando em linux-\w+ com WebKitGTK "
                                     r"\d+\.\d+\.\d+; token do ambiente$")
        self.assertFalse([l for l in linhas if "segredo-do-teste" in l or "senha-do-proxy" in l], linhas)

    def test_falha_deixa_relatorio_e_a_partida_seguinte_avisa(self):
        # No core file from the crash on purpose (the limit is inherited by the client).
        limite = resource.getrlimit(resource.RLIMIT_CORE)
        resource.setrlimit(resource.RLIMIT_CORE, (0, limite[1]))
        self.addCleanup(resource.setrlimit, resource.RLIMIT_CORE, limite)
        notificacoes = Barramento()
        self.addCleanup(notificacoes.fechar)
        aberto = os.path.join(self.dados, "navegador.txt")
        navegador = os.path.join(self.dados, "navegador.sh")
        with open(navegador, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{aberto}"\n')
        os.chmod(navegador, stat.S_IRWXU)
        variaveis = dict(MIRU_CLIENTE_TOKEN="tok-teste", MIRU_CLIENTE_NAVEGADOR=navegador,
                         DBUS_SESSION_BUS_ADDRESS=notificacoes.endereco)
        registros = os.path.join(self.dados, "br.com.miru.cliente", "registros")

        falhou = self.cliente(MIRU_CLIENTE_TESTE_FALHAR="segv", **variaveis)
        # Ended by the signal itself, as without the report.
        self.assertEqual(falhou.esperar_fim(), -signal.SIGSEGV, falhou.saida())
        relatorios = glob.glob(os.path.join(registros, "falha-*.txt"))
        self.assertEqual(len(relatorios), 1, os.listdir(registros))
        self.assertEqual(stat.S_IMODE(os.stat(relatorios[0]).st_mode), 0o600)
        with open(relatorios[0]) as f:
            relatorio = f.read()
        self.assertRegex(relatorio, r"^MIRU Cliente 0\.1\.0 em linux-\w+, iniciado em \S+Z\n"
                                    r"sinal: SIGSEGV \(11\), codigo 1, endereco 0x0\npilha:\n")
        self.assertIn("falhar_para_teste", relatorio)  # the client's own frames by name
        self.assertEqual(notificacoes.recebidos(), [])

        c = self.cliente(**variaveis)
        self.tela.janela("MIRU", cliente=c)
        avisos = esperar(lambda: [n for n in notificacoes.recebidos()
                                  if n["titulo"] == "O MIRU fechou de forma inesperada"], 15, 0.2, "o aviso da falha")
        visto = relatorios[0][:-len(".txt")] + ".vista.txt"
        linhas = [l for l in c.saida().splitlines() if "fechou de forma inesperada" in l]
        self.assertEqual(linhas, ["[miru] uma execucao anterior fechou de forma inesperada; relatorio: " + visto])
        self.assertTrue(os.path.exists(visto))
        notificacoes.clicar(avisos[0])
        esperar(lambda: os.path.exists(aberto), 15, 0.2, "a pasta no gerenciador de arquivos")
        with open(aberto) as f:
            self.assertEqual(f.read().split(), ["file://" + registros])
        self.assertEqual([n["titulo"] for n in notificacoes.recebidos()].count("O MIRU fechou de forma inesperada"),
                         1, notificacoes.recebidos())


if __name__ == "__main__":
    unittest.main(verbosity=2)
