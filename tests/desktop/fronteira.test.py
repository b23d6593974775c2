"""The account views' boundary, attacked and used as a seller would: the real client under Xvfb,
the backend simulator, and the simulated WhatsApp page with a frame of another origin
(?fronteira=1, tools/whatsapp-simulado/fronteira.js), a stand-in browser, a Downloads folder and
a notification server of the test's own."""
import json
import os
import stat
import subprocess
import time
import unittest

from apoio import Barramento, esperar, TesteComBackend

EMAIL, SENHA = "vera@aurora.demo", "miru-demo-2025"
ENTRAR_NA_PAGINA = (323, 502)
# In the 1280x800 shell: the side menu's "Conversa", the profile's "Sair da conta" and, in the
# dialog it opens, "Cancelar".
CONVERSA = (90, 170)
SAIR_DA_CONTA = (214, 767)
# Two of the stripes of the simulated page over the conversation area (y in the middle).
FAIXA_LINK, FAIXA_JANELA = (760, 420), (1100, 420)


class Fronteira(TesteComBackend):
    def setUp(self):
        super().setUp()
        self.notificacoes = Barramento()
        self.addCleanup(self.notificacoes.fechar)
        # The stand-in browser writes down every address it gets.
        self.aberto = os.path.join(self.dados, "navegador.txt")
        self.navegador = os.path.join(self.dados, "navegador.sh")
        with open(self.navegador, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.aberto}"\n')
        os.chmod(self.navegador, stat.S_IRWXU)
        # The user's Downloads folder comes from the XDG user directories.
        self.baixados = os.path.join(self.dados, "Baixados")
        os.makedirs(os.path.join(self.dados, ".config"))
        with open(os.path.join(self.dados, ".config", "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Baixados"\n')

    def enderecos_abertos(self):
        if not os.path.exists(self.aberto):
            return []
        with open(self.aberto) as f:
            return f.read().split()

    def relatos(self, conta):
        return [m["mensagem"]["texto"] for m in self.backend.mensagens(contaId=conta, tipo="mensagem")
                if str(m["mensagem"].get("texto", "")).startswith("relato ")]

    def esperar_relato(self, conta, inicio, prazo=40):
        return esperar(lambda: next((r for r in self.relatos(conta) if r.startswith("relato " + inicio)), None),
                       prazo, 0.3, f"relato {inicio!r} de {conta}: {self.relatos(conta)}")

    def abrir_cliente(self):
        b = self.backend
        token = b.pedir("POST", "/tokens-canal", {"email": EMAIL})["tokenCanal"]
        c = self.cliente(MIRU_CLIENTE_TOKEN=token,
                         MIRU_CLIENTE_API_URL=b.enderecos["MIRU_CLIENTE_API_URL"],
                         MIRU_CLIENTE_CANAL_URL=b.enderecos["MIRU_CLIENTE_CANAL_URL"],
                         MIRU_CLIENTE_URL=b.enderecos["MIRU_CLIENTE_URL"] + "?inicio=conectada&painel=0&fronteira=1",
                         MIRU_CLIENTE_NAVEGADOR=self.navegador,
                         MIRU_CLIENTE_DISPOSITIVOS_FALSOS="1",
                         MIRU_CLIENTE_PROXY_USUARIO="ana", MIRU_CLIENTE_PROXY_SENHA="senha-do-proxy",
                         XDG_CONFIG_HOME=os.path.join(self.dados, ".config"),
                         DBUS_SESSION_BUS_ADDRESS=self.notificacoes.endereco)
        casca = self.tela.janela("MIRU", cliente=c)
        esperar(lambda: b.pedir("GET", "/conexoes")["itens"], 30, 0.3, "o canal conectado")
        return c, casca

    def test_conta_fechada_para_o_que_nao_e_dela_e_aberta_para_o_vendedor(self):
        b = self.backend
        marca = len(b.linhas_do_log())
        c, casca = self.abrir_cliente()
        conta = "fronteira-a"

        # The shell is on its sign-in screen when the backend opens a tab: the keyboard stays
        # with the shell's fields (the sign-in goes through only if the text went there).
        b.comando(conta, "abrirSessao")
        b.esperar_log("POST /v1/auth/refresh 401", depois=marca)
        self.tela.esperar_laranja(casca, *ENTRAR_NA_PAGINA, "o formulario de entrada da pagina")
        # The account's view exists, hidden behind the sign-in, once its page speaks.
        esperar(lambda: f"[miru][casca] aba {conta}: " in c.saida(), 30, 0.2, "a pagina da conta: " + c.saida()[-600:])
        self.tela.digitar(casca, EMAIL, SENHA)
        b.esperar_log("entrou pela pagina", depois=marca)
        # The page lists the tabs when its layout mounts after the sign-in (the home then asks for
        # its data); asking for the session again announces them to it.
        b.esperar_log("GET /v1/inicio", depois=marca)
        b.resposta(b.comando(conta, "abrirSessao"))
        self.tela.clicar(casca, *CONVERSA)
        time.sleep(1.5)  # only for the screenshot: the reports below wait for themselves
        self.tela.foto("fronteira-conversa")

        # Permissions: the page itself gets notifications and the microphone, never the camera;
        # its frame of another origin gets nothing.
        self.esperar_relato(conta, "downloads-pedidos")
        self.esperar_relato(conta, "topo-microfone=ok")
        camera = self.esperar_relato(conta, "topo-camera=")
        self.assertNotEqual(camera, "relato topo-camera=ok")
        self.assertNotEqual(self.esperar_relato(conta, "quadro-notificacao="), "relato quadro-notificacao=granted")
        self.assertNotEqual(self.esperar_relato(conta, "quadro-microfone="), "relato quadro-microfone=ok")
        # The frame sees no message handler at all (it lives in the bridge's own script world,
        # in the top frame only); its forgeries by every other way...
        self.esperar_relato(conta, "quadro-canal=false")
        self.esperar_relato(conta, "quadro-forjou=")
        # ...never reached the host, let alone the backend as this account.
        todas = [m["mensagem"] for m in b.mensagens(contaId=conta)]
        self.assertFalse([m for m in todas if "forjada" in str(m) or "5511966666666" in str(m)], todas)
        self.assertFalse([m for m in todas if m.get("tipo") == "status" and "DESCONECTADA" in str(m)], todas)
        # The page's own posts over 1 MiB stop in the bridge: the host copies none of them.
        grandes = [l for l in c.saida().splitlines() if f"mensagem da pagina de {conta} descartada na ponte" in l]
        self.assertEqual(grandes, [f"[miru] mensagem da pagina de {conta} descartada na ponte: maior que 1 MiB "
                                   "(2097152 caracteres)"])


        # Downloads land in the Downloads folder, each under a safe name of its own: five of the
        # twenty the page started, one line for the refused ones; the frame's attachment never.
        # (WebKit itself makes the direction override of "recibo\u202Etxt.exe" a "_".)
        esperados = ["_CON.txt", "anexo.txt", "nota (1).txt", "nota.txt", "recibo_txt.exe"]
        try:
            esperar(lambda: sorted(os.listdir(self.baixados)) == esperados if os.path.isdir(self.baixados) else False,
                    20, 0.2, "cinco downloads")
        except AssertionError as e:
            feitos = os.listdir(self.baixados) if os.path.isdir(self.baixados) else None
            linhas = [l for l in c.saida().splitlines() if "download" in l]
            raise AssertionError(f"{e}: {feitos}; {linhas}")
        self.esperar_relato(conta, "downloads-pedidos")
        # Before an absence check (no sixth file): a while for a late one to land.
        time.sleep(1)
        self.assertEqual(sorted(os.listdir(self.baixados)), esperados)
        conteudos = {}
        for nome in os.listdir(self.baixados):
            with open(os.path.join(self.baixados, nome)) as f:
                conteudos[nome] = f.read()
        self.assertEqual(sorted(conteudos.values()),
                         ["anexo do cliente\n", "con", "primeira nota", "recibo", "segunda nota"])
        saida = c.saida().splitlines()
        self.assertEqual(len([l for l in saida if "[miru][casca] download salvo em" in l]), 5)
        self.assertEqual([l for l in saida if "download recusado na conta" in l],
                         [f"[miru][casca] download recusado na conta {conta}: mais de 5 arquivos por minuto"])
        quadro = [l for l in saida if "[miru][casca] download de um quadro recusado" in l]
        self.assertEqual(len(quadro), 1, saida)
        self.assertIn("anexo=do-quadro.txt", quadro[0])
        # A burst is announced once, naming its files; together the notices name the five.
        def avisos():
            return [n for n in self.notificacoes.recebidos()
                    if n["titulo"] == "Download concluido" or n["titulo"].endswith(" arquivos baixados")]
        esperar(lambda: sum(len(n["corpo"].split(", ")) for n in avisos()) >= 5, 20, 0.2, "os avisos de download")
        self.assertEqual(sorted(nome for n in avisos() for nome in n["corpo"].split(", ")), esperados)
        self.assertLess(len(avisos()), 5, avisos())
        self.assertTrue(any(n["titulo"].endswith(" arquivos baixados") for n in avisos()), avisos())

        # A chat link with target=_blank and window.open: each goes to the seller's browser and
        # no view leaves its page.
        t = self.tela
        t.clicar(casca, *FAIXA_LINK)
        esperar(lambda: "https://loja.exemplo/produto?id=7" in self.enderecos_abertos(), 20, 0.2,
                f"o link do cliente no navegador: {self.enderecos_abertos()}")
        t.clicar(casca, *FAIXA_JANELA)
        esperar(lambda: "https://outra.exemplo/janela" in self.enderecos_abertos(), 20, 0.2,
                f"o window.open no navegador: {self.enderecos_abertos()}")
        # The page then tried to take itself to another origin: the browser got that too, and
        # the view is still on WhatsApp Web, still speaking for the account.
        self.assertIn("ainda-no-whatsapp localhost:", self.esperar_relato(conta, "ainda-no-whatsapp"))
        self.assertTrue(any(e.startswith("http://127.0.0.1:") and "fora=1" in e for e in self.enderecos_abertos()),
                        self.enderecos_abertos())
        self.tela.foto("fronteira-depois-dos-links")
        # The shell page is still the app's: it still answers the backend's tab changes.
        b.comando("fronteira-b", "abrirSessao")
        esperar(lambda: "[miru][casca] aba fronteira-b: no_ar" in c.saida() or
                any(m["mensagem"].get("tipo") == "qr" for m in b.mensagens(contaId="fronteira-b")) or
                b.mensagens(contaId="fronteira-b", tipo="status"), 40, 0.3, "a segunda conta")

        # In conversation mode the "Sair da conta?" dialog shows over the area, answerable.
        # The page's own drawing (the conversation, its dialog) says nothing the test can ask
        # but pixels: these pauses let it be drawn for the click and the screenshots.
        self.tela.clicar(casca, *CONVERSA)
        time.sleep(1)
        self.tela.clicar(casca, *SAIR_DA_CONTA)
        time.sleep(1.5)
        self.tela.foto("fronteira-dialogo-sair")
        # "Cancelar" has the page's focus, and the keyboard is the page's: Return answers.
        self.tela.x("xdotool", "key", "Return")
        time.sleep(1)
        self.tela.foto("fronteira-dialogo-cancelado")


        # The web processes run inside the sandbox.
        arvore = subprocess.run(["ps", "-e", "-o", "pid=,ppid=,args="], capture_output=True, text=True).stdout
        filhos = {}
        for linha in arvore.splitlines():
            partes = linha.split(None, 2)
            if len(partes) == 3:
                filhos.setdefault(partes[1], []).append((partes[0], partes[2]))

        def descendentes(pid):
            for filho, args in filhos.get(pid, []):
                yield args
                yield from descendentes(filho)
        self.assertTrue(any(os.path.basename(a.split()[0]) == "bwrap" for a in descendentes(str(c.processo.pid))),
                        "nenhum processo web no bwrap")

        # No child holds a secret: every WebKit process (the sandboxed web processes too), the
        # network process and the D-Bus proxy, read from /proc.
        def pids_descendentes(pid):
            for filho, _ in filhos.get(pid, []):
                yield filho
                yield from pids_descendentes(filho)
        lidos = {}
        for pid in pids_descendentes(str(c.processo.pid)):
            try:
                with open(f"/proc/{pid}/environ", "rb") as f:
                    variaveis = f.read().split(b"\0")
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    lidos[pid] = (f.read().split(b"\0")[0].decode(errors="replace"), variaveis)
            except OSError:
                pass
        nomes = [os.path.basename(n) for n, _ in lidos.values()]
        self.assertTrue(any("WebKitWebProcess" in n for n in nomes), nomes)
        self.assertTrue(any("WebKitNetworkProcess" in n for n in nomes), nomes)
        for pid, (nome, variaveis) in lidos.items():
            for segredo in (b"MIRU_CLIENTE_TOKEN=", b"MIRU_CLIENTE_PROXY_USUARIO=", b"MIRU_CLIENTE_PROXY_SENHA="):
                self.assertFalse([v for v in variaveis if v.startswith(segredo)], f"{segredo} em {nome} ({pid})")

    def test_comando_logo_apos_abrir_sessao_tem_resposta(self):
        b = self.backend
        c, _ = self.abrir_cliente()
        for conta in ("primeiros-a", "primeiros-b"):
            abrir = b.comando(conta, "abrirSessao")
            status = b.comando(conta, "statusSessao")
            # Both answered by the page itself: the commands waited for its dispatcher.
            for comando in (abrir, status):
                try:
                    resultado = b.resposta(comando, 30000)
                except AssertionError as e:
                    raise AssertionError(f"{e}\n{c.saida()}")
                self.assertIsNotNone(resultado, comando)
                self.assertNotIn("pagina da conta ainda nao carregada", json.dumps(resultado), comando)


if __name__ == "__main__":
    unittest.main(verbosity=2)
