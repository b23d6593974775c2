"""Messages that arrived while the client was closed: the real client, the backend simulator and
the simulated WhatsApp Web page, whose chats keep what came while nobody listened."""
import contextlib
import json
import os
import sqlite3
import unittest

from apoio import esperar, TesteComBackend


class Recuperacao(TesteComBackend):
    def abrir(self, token, whatsapp):
        b = self.backend
        c = self.cliente(MIRU_CLIENTE_TOKEN=token,
                         MIRU_CLIENTE_API_URL=b.enderecos["MIRU_CLIENTE_API_URL"],
                         MIRU_CLIENTE_CANAL_URL=b.enderecos["MIRU_CLIENTE_CANAL_URL"],
                         MIRU_CLIENTE_URL=b.enderecos["MIRU_CLIENTE_URL"] + whatsapp)
        self.tela.janela("MIRU", cliente=c)
        antes = len(b.mensagens(contaId="rec-a", tipo="status"))
        esperar(lambda: b.pedir("GET", "/conexoes")["itens"], 30, 0.3, "o canal conectado")
        b.comando("rec-a", "abrirSessao")
        esperar(lambda: any("ATIVA" in str(m["mensagem"]) for m in b.mensagens(contaId="rec-a", tipo="status")[antes:]),
                60, 0.3, "ATIVA de rec-a")
        return c

    def test_primeiro_ligamento_nao_relata_historico_o_que_chegou_fechado_vem_uma_vez(self):
        b = self.backend
        token = b.pedir("POST", "/tokens-canal", {"email": "vera@aurora.demo"})["tokenCanal"]
        # A first link: the phone's chats come with it, and none of them is reported.
        c = self.abrir(token, "?inicio=qr&escanearApos=2000&painel=0&comClienteFechado=2")
        esperar(lambda: "rec-a sem marca de mensagens" in c.saida(), 30, 0.3, "a marca do primeiro ligamento")
        self.assertEqual(b.mensagens(contaId="rec-a", tipo="mensagem"), [])
        c.encerrar()

        # Closed, three messages came: the next start reports them once, oldest first.
        c = self.abrir(token, "?painel=0&comClienteFechado=3")
        esperar(lambda: len(b.mensagens(contaId="rec-a", tipo="mensagem")) >= 3, 40, 0.3, "as tres mensagens")
        esperar(lambda: "3 mensagens recuperadas de rec-a" in c.saida(), 20, 0.3, "a contagem no log")
        textos = [m["mensagem"]["texto"] for m in b.mensagens(contaId="rec-a", tipo="mensagem")]
        self.assertEqual(textos, [f"Chegou com o cliente fechado {i}" for i in (1, 2, 3)])
        # The backend's pong confirms what it read, and the mark moves as it comes: the kill waits
        # for the mark to hold the last of them.
        ultima = b.mensagens(contaId="rec-a", tipo="mensagem")[-1]["mensagem"]["id"]
        armazem = os.path.join(self.dados, "br.com.miru.cliente", "armazem.sqlite")

        def marcada():
            try:
                with contextlib.closing(sqlite3.connect(f"file:{armazem}?mode=ro", uri=True)) as banco:
                    linha = banco.execute("SELECT ids FROM marcas_de_mensagens WHERE conta = 'rec-a'").fetchone()
            except sqlite3.Error:
                return False
            return linha is not None and ultima in json.loads(linha[0])
        esperar(marcada, 20, 0.2, "a marca de rec-a na ultima mensagem confirmada")
        c.encerrar()

        # Nothing new came: the next start reports none of them again.
        c = self.abrir(token, "?painel=0")
        esperar(lambda: "mensagens recuperadas de rec-a" in c.saida(), 30, 0.3, "a recuperacao da terceira partida")
        self.assertIn("0 mensagens recuperadas de rec-a", c.saida())
        self.assertEqual(len(b.mensagens(contaId="rec-a", tipo="mensagem")), 3)


if __name__ == "__main__":
    unittest.main()
