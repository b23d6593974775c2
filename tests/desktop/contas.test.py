"""Accounts end to end: the real client, the backend simulator's channel and the simulated
WhatsApp Web page in each account's webview."""
import os
import unittest

from apoio import esperar, TesteComBackend


class Contas(TesteComBackend):
    def test_duas_contas_do_qr_ao_comando(self):
        b = self.backend
        token = b.pedir("POST", "/tokens-canal", {"email": "vera@aurora.demo"})["tokenCanal"]
        self.cliente(MIRU_CLIENTE_TOKEN=token,
                     MIRU_CLIENTE_API_URL=b.enderecos["MIRU_CLIENTE_API_URL"],
                     MIRU_CLIENTE_CANAL_URL=b.enderecos["MIRU_CLIENTE_CANAL_URL"],
                     MIRU_CLIENTE_URL=b.enderecos["MIRU_CLIENTE_URL"] + "?inicio=qr&escanearApos=6000&painel=0")
        self.tela.janela("MIRU")
        esperar(lambda: b.pedir("GET", "/conexoes")["itens"], 30, 0.3, "o canal conectado")

        for conta in ("conta-a", "conta-b"):
            b.comando(conta, "abrirSessao")
        sessoes = os.path.join(self.dados, "br.com.miru.cliente", "sessoes")
        for conta in ("conta-a", "conta-b"):
            b.esperar_mensagem(lambda m: m.get("tipo") == "qr", o_que=f"qr de {conta}", contaId=conta)
        # Each account has its own profile folder (its own cookies and storage).
        self.assertTrue(os.path.isdir(os.path.join(sessoes, "conta-a")))
        self.assertTrue(os.path.isdir(os.path.join(sessoes, "conta-b")))
        self.tela.foto("contas-qr")

        for conta in ("conta-a", "conta-b"):
            b.esperar_mensagem(lambda m: "ATIVA" in str(m), 60, o_que=f"status ATIVA de {conta}",
                               contaId=conta, tipo="status")
        estados = [str(m["mensagem"]) for m in b.mensagens(contaId="conta-a", tipo="status")]
        self.assertTrue(any("CONECTANDO" in e for e in estados), estados)
        self.tela.foto("contas-no-ar")

        resultado = b.resposta(b.comando("conta-a", "validarNumero", {"numero": "5511999990000"}))
        self.assertIsInstance(resultado, dict, resultado)
        resultado = b.resposta(b.comando("conta-b", "enviarTexto",
                                         {"destino": "5511999990000@c.us", "texto": "Oi, tudo bem?"}))
        self.assertIsInstance(resultado, dict, resultado)
        self.assertNotIn("erro", resultado, resultado)

    def test_cada_conta_guarda_o_proprio_login(self):
        """The simulated page keeps its login in localStorage: a second account must not see the
        first one's, and the first finds its own again after a restart."""
        b = self.backend
        token = b.pedir("POST", "/tokens-canal", {"email": "vera@aurora.demo"})["tokenCanal"]
        variaveis = dict(MIRU_CLIENTE_TOKEN=token,
                         MIRU_CLIENTE_API_URL=b.enderecos["MIRU_CLIENTE_API_URL"],
                         MIRU_CLIENTE_CANAL_URL=b.enderecos["MIRU_CLIENTE_CANAL_URL"],
                         MIRU_CLIENTE_URL=b.enderecos["MIRU_CLIENTE_URL"] + "?escanearApos=3000&painel=0")

        def primeiro_sinal(conta, desde):
            """'qr' or 'ATIVA': whichever the account reported first after message `desde`."""
            def achar():
                for m in b.mensagens(contaId=conta, desde=desde):
                    msg = m["mensagem"]
                    if msg.get("tipo") == "qr":
                        return "qr"
                    if msg.get("tipo") == "status" and "ATIVA" in str(msg):
                        return "ATIVA"
                return None
            return esperar(achar, 40, 0.3, f"qr ou ATIVA de {conta}")

        def ultimo():
            return max([m["seq"] for m in b.mensagens()] or [0])

        c = self.cliente(**variaveis)
        self.tela.janela("MIRU", cliente=c)
        esperar(lambda: b.pedir("GET", "/conexoes")["itens"], 30, 0.3, "o canal conectado")
        marca = ultimo()
        b.comando("iso-a", "abrirSessao")
        self.assertEqual(primeiro_sinal("iso-a", marca), "qr")
        b.esperar_mensagem(lambda m: "ATIVA" in str(m), 40, o_que="iso-a no ar", contaId="iso-a", tipo="status")

        marca = ultimo()
        b.comando("iso-b", "abrirSessao")
        self.assertEqual(primeiro_sinal("iso-b", marca), "qr", "iso-b viu o login de iso-a")

        c.encerrar()
        esperar(lambda: not b.pedir("GET", "/conexoes")["itens"], 20, 0.3, "o canal fechado")
        c = self.cliente(**variaveis)
        esperar(lambda: b.pedir("GET", "/conexoes")["itens"], 30, 0.3, "o canal de novo")
        marca = ultimo()
        b.comando("iso-a", "abrirSessao")
        self.assertEqual(primeiro_sinal("iso-a", marca), "ATIVA", "iso-a perdeu o proprio login")


    def test_vinte_contas_no_ar_e_comandos_espalhados_respondidos(self):
        """Twenty numbers at once, as a seller keeps them all day: every one reaches ATIVA, and
        commands spread over them, several in flight at once, all get the page's own answer."""
        b = self.backend
        token = b.pedir("POST", "/tokens-canal", {"email": "vera@aurora.demo"})["tokenCanal"]
        c = self.cliente(MIRU_CLIENTE_TOKEN=token,
                         MIRU_CLIENTE_API_URL=b.enderecos["MIRU_CLIENTE_API_URL"],
                         MIRU_CLIENTE_CANAL_URL=b.enderecos["MIRU_CLIENTE_CANAL_URL"],
                         MIRU_CLIENTE_URL=b.enderecos["MIRU_CLIENTE_URL"] + "?inicio=conectada&painel=0")
        self.tela.janela("MIRU", cliente=c)
        esperar(lambda: b.pedir("GET", "/conexoes")["itens"], 30, 0.3, "o canal conectado")
        contas = [f"vinte-{n:02d}" for n in range(1, 21)]
        abertas = [b.comando(conta, "abrirSessao") for conta in contas]  # all at once
        for conta, comando in zip(contas, abertas):
            resposta = b.resposta(comando, 60000)
            self.assertEqual(resposta.get("status") if isinstance(resposta, dict) else None, "ATIVA",
                             f"{conta}: {resposta}")
        for conta in contas:
            b.esperar_mensagem(lambda m: m.get("status") == "ATIVA", 90, o_que=f"ATIVA de {conta}",
                               contaId=conta, tipo="status")
        self.tela.foto("contas-vinte-no-ar")

        for rodada in range(3):
            enviados = [(conta, b.comando(conta, "statusSessao")) for conta in contas for _ in range(2)]
            for conta, comando in enviados:
                self.assertEqual(b.resposta(comando), "ATIVA", f"rodada {rodada}, {conta}")
        self.assertEqual(c.processo.poll(), None, c.saida()[-2000:])
        self.assertNotIn("DESCONHECIDO", c.saida())


if __name__ == "__main__":
    unittest.main(verbosity=2)
