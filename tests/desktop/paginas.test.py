"""Pages that heal themselves, end to end: the real client, the backend simulator and the
simulated WhatsApp Web page. An account page whose web process is killed, or whose script thread
hangs, comes back by itself and answers commands again; the fourth crash in five minutes leaves it
stopped until the seller reloads it; the shell page comes back on its route, still signed in."""
import os
import signal
import time
import unittest

from apoio import esperar, Login1, retransmissor_do_canal, TesteComBackend

EMAIL, SENHA = "vera@aurora.demo", "miru-demo-2025"
ENTRAR_NA_PAGINA = (323, 502)
# "Blacklist" in the side menu.
MENU_BLACKLIST = (77, 130)
# The first tab's options button ("..."), the tab named by its number ("+55 11 98765-4321"): its
# place follows the state's label.
OPCOES_DA_PRIMEIRA_ABA = {"parou": (520, 23), "no_ar": (466, 23)}


def processos_web(raiz):
    """The WebKitWebProcess pids under the process `raiz` (through the sandbox's launcher)."""
    pais = {}
    for nome in os.listdir("/proc"):
        if not nome.isdigit():
            continue
        try:
            with open(f"/proc/{nome}/stat") as f:
                campos = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{nome}/cmdline", "rb") as f:
                linha = f.read()
        except OSError:
            continue
        pais[int(nome)] = (int(campos[1]), b"WebKitWebProcess" in linha)

    def descende(pid):
        while pid in pais and pid > 1:
            pid = pais[pid][0]
            if pid == raiz:
                return True
        return False
    return {pid for pid, (_, web) in pais.items() if web and descende(pid)}


class Paginas(TesteComBackend):
    def entrar_na_pagina(self, casca):
        b = self.backend
        marca = len(b.linhas_do_log())
        self.tela.esperar_laranja(casca, *ENTRAR_NA_PAGINA, "o formulario de entrada da pagina")
        self.tela.digitar(casca, EMAIL, SENHA)
        b.esperar_log("GET /v1/me 200", depois=marca)

    def abrir(self, whatsapp, canal=None, **variaveis):
        b = self.backend
        token = b.pedir("POST", "/tokens-canal", {"email": EMAIL})["tokenCanal"]
        c = self.cliente(MIRU_CLIENTE_TOKEN=token,
                         MIRU_CLIENTE_API_URL=b.enderecos["MIRU_CLIENTE_API_URL"],
                         MIRU_CLIENTE_CANAL_URL=canal or b.enderecos["MIRU_CLIENTE_CANAL_URL"],
                         MIRU_CLIENTE_URL=b.enderecos["MIRU_CLIENTE_URL"] + whatsapp, **variaveis)
        casca = self.tela.janela("MIRU", cliente=c)
        esperar(lambda: b.pedir("GET", "/conexoes")["itens"], 30, 0.3, "o canal conectado")
        return c, casca

    def marca(self):
        return max([m["seq"] for m in self.backend.mensagens()] or [0])

    def status(self, conta, estado, desde, prazo=60):
        return self.backend.esperar_mensagem(lambda m: m.get("status") == estado, prazo,
                                             o_que=f"{estado} de {conta}", contaId=conta, tipo="status",
                                             desde=desde)

    def abrir_conta(self, c, conta):
        """Opens the account and returns the web processes of its context (its page's among them)."""
        antes = processos_web(c.processo.pid)
        desde = self.marca()
        b = self.backend
        # Both answered by the page itself, the first before the page had even loaded.
        aberta = b.resposta(b.comando(conta, "abrirSessao"))
        self.assertNotEqual((aberta or {}).get("erro", {}).get("codigo") if isinstance(aberta, dict) else None,
                            "DESCONHECIDO", aberta)
        sessao = b.resposta(b.comando(conta, "statusSessao"))
        self.assertNotIn("DESCONHECIDO", str(sessao))
        self.status(conta, "ATIVA", desde)
        return esperar(lambda: processos_web(c.processo.pid) - antes, 20, 0.2, "o processo da pagina da conta")

    def matar(self, pids):
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def matar_e_esperar_a_volta(self, c, conta, pids):
        desde = self.marca()
        antes = processos_web(c.processo.pid) - pids
        self.matar(pids)
        self.status(conta, "CONECTANDO", desde, 20)
        self.status(conta, "ATIVA", desde)
        return esperar(lambda: processos_web(c.processo.pid) - antes, 20, 0.2, "o novo processo")

    def comando_respondido(self, conta):
        b = self.backend
        r = b.resposta(b.comando(conta, "validarNumero", {"numero": "5511999990000"}))
        self.assertIsInstance(r, dict, r)
        self.assertNotIn("DESCONHECIDO", str(r))

    def test_pagina_morta_volta_ate_a_quarta_queda(self):
        c, casca = self.abrir("?escanearApos=1500&painel=0")
        self.entrar_na_pagina(casca)
        pid = self.abrir_conta(c, "morre")
        for vez in range(1, 4):
            pid = self.matar_e_esperar_a_volta(c, "morre", pid)
            self.assertIn("[miru][casca] pagina da conta morre: processo terminou (falha); recarregando", c.saida())
            self.comando_respondido("morre")
        self.tela.foto("paginas-depois-de-tres-quedas")

        # The fourth within five minutes: the page stays stopped.
        desde = self.marca()
        self.matar(pid)
        esperar(lambda: "parada apos 3 recargas em 5 min" in c.saida(), 20, 0.2, "a pagina parada")
        self.status("morre", "CONECTANDO", desde, 20)
        # Before an absence check (no ATIVA from a stopped page): a while for one to come.
        time.sleep(3)
        self.assertFalse([m for m in self.backend.mensagens(contaId="morre", tipo="status", desde=desde)
                          if m["mensagem"].get("status") == "ATIVA"])
        self.tela.foto("paginas-parada")

        # "Recarregar a página" from the tab's menu brings it back.
        self.tela.clicar(casca, *OPCOES_DA_PRIMEIRA_ABA["parou"])
        time.sleep(0.5)  # the page's menu opens with nothing to ask but pixels: for the screenshot and the keys
        self.tela.foto("paginas-menu-da-aba")
        self.tela.x("xdotool", "key", "--clearmodifiers", "Down", "Return")
        esperar(lambda: "pagina da conta morre: recarregada a pedido" in c.saida(), 20, 0.2,
                "a recarga pedida: " + c.saida()[-800:])
        self.status("morre", "ATIVA", desde)
        self.comando_respondido("morre")

    def test_pagina_travada_e_encerrada_e_volta(self):
        c, _ = self.abrir("?escanearApos=1500&painel=0&travarApos=2000")
        self.abrir_conta(c, "trava")
        desde = self.marca()
        inicio = time.monotonic()
        esperar(lambda: "pagina da conta trava: sem resposta ha 30 s; encerrando o processo" in c.saida(), 60, 0.5,
                "a pagina travada encerrada: " + c.saida()[-800:])
        self.status("trava", "ATIVA", desde)
        self.assertLess(time.monotonic() - inicio, 60)
        self.assertIn("pagina da conta trava: processo terminou (sem resposta); recarregando", c.saida())
        self.comando_respondido("trava")

    def test_casca_morta_volta_na_rota_e_com_a_sessao(self):
        b = self.backend
        c, casca = self.abrir("?painel=0")
        self.entrar_na_pagina(casca)
        # The seller is on the blacklist screen when the shell's page dies.
        marca = len(b.linhas_do_log())
        b.esperar_log("GET /v1/inicio")
        # The side menu may still be taking its place on a slow machine: click until the list is asked.
        def na_blacklist():
            self.tela.clicar(casca, *MENU_BLACKLIST)
            time.sleep(2)  # between clicks: time for the list's request to show in the log
            return any("GET /v1/optout" in l for l in b.linhas_do_log()[marca:])
        esperar(na_blacklist, 30, 0.5, "a blacklist aberta pelo menu")
        # No account is open: these are the shell's (its page's and any spare one).
        antes = processos_web(c.processo.pid)
        time.sleep(2)  # only for the screenshot
        self.tela.foto("paginas-casca-antes")
        marca = len(b.linhas_do_log())
        self.matar(antes)
        esperar(lambda: "[miru] pagina casca: processo terminou (falha); recarregando" in c.saida(), 20, 0.2,
                "a casca recarregada")
        # Signed in still (the page asks who it is and the host's cookie answers, no sign-in form),
        # and back on the blacklist: its list is asked for again.
        b.esperar_log("GET /v1/me 200", depois=marca)
        b.esperar_log("GET /v1/optout", depois=marca)
        self.assertFalse([l for l in b.linhas_do_log()[marca:] if "POST /v1/auth/login" in l])
        time.sleep(2)  # only for the screenshot
        self.tela.foto("paginas-casca-depois")


    def conexoes(self):
        return [c["id"] for c in self.backend.pedir("GET", "/conexoes")["itens"]]

    def test_despertar_so_troca_um_canal_calado_e_aba_removida_sai_do_reenvio(self):
        b = self.backend
        retransmissor, canal = retransmissor_do_canal(b)
        self.addCleanup(retransmissor.parar)
        logind = Login1()
        self.addCleanup(logind.fechar)
        c, casca = self.abrir("?escanearApos=1500&painel=0", canal=canal, **logind.ambiente())
        self.entrar_na_pagina(casca)
        self.abrir_conta(c, "sai")
        self.abrir_conta(c, "fica")

        # The first tab ("sai") is closed from its menu: its page's processes go with it.
        self.tela.clicar(casca, *OPCOES_DA_PRIMEIRA_ABA["no_ar"])
        time.sleep(0.5)  # the page's menu opens with nothing to ask but pixels: for the screenshot and the keys
        self.tela.foto("paginas-fechar-aba")
        # "Fechar aba" is the menu's last item but one.
        self.tela.x("xdotool", "key", "--clearmodifiers", "End", "Up", "Return")
        esperar(lambda: "[miru][casca] aba sai removida" in c.saida(), 20, 0.2, "a aba fechada")

        # Woken up, with a backend that answers: the same connection stays.
        primeira = self.conexoes()
        self.assertEqual(len(primeira), 1, primeira)
        logind.acordar()
        # Before an absence check (no reconnection): longer than the wake-up's own check takes.
        time.sleep(8)
        self.assertEqual(self.conexoes(), primeira)
        self.assertNotIn("reconectando", c.saida())

        # Woken up behind a dead network: no pong, a new connection.
        retransmissor.congelar()
        inicio = time.monotonic()
        logind.acordar()
        nova = esperar(lambda: [i for i in self.conexoes() if i not in primeira], 15, 0.2,
                       "uma nova conexao: " + c.saida()[-600:])[0]
        print(f"nova conexao {time.monotonic() - inicio:.1f} s depois do despertar")
        self.assertIn("[miru][canal] sem pong do backend em 5000 ms", c.saida())
        replay = b.esperar_mensagem(lambda m: m.get("contaId") == "fica", 20, o_que="o reenvio de fica",
                                    tipo="status", conexao=nova)
        self.assertIn("ATIVA", str(replay))
        # Before an absence check: the replay goes in account order, "sai" after "fica".
        time.sleep(1)
        self.assertEqual([m for m in b.mensagens(tipo="status", conexao=nova) if m["mensagem"].get("contaId") == "sai"],
                         [], "a aba fechada nao volta no reenvio")


if __name__ == "__main__":
    unittest.main(verbosity=2)
