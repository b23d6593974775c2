"""Accounts end to end: the real client, the backend simulator's channel and the simulated
WhatsApp Web page in each account's webview."""
import os
import unittest

from apoio import Backend, TesteDesktop, esperar


class Contas(TesteDesktop):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.backend = Backend()

    @classmethod
    def tearDownClass(cls):
        cls.backend.fechar()
        super().tearDownClass()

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


if __name__ == "__main__":
    unittest.main(verbosity=2)
