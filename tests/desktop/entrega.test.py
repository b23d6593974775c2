"""Nothing a page saw is lost to the end of the process: with the backend away, a number's page
reports 500 customers' messages; the client is then killed outright, or closed from the tray, and
started again once the backend is back. All 500 arrive, in order, each once (a resend is counted
by the backend, never shown twice)."""
import os
import sqlite3
import unittest

from apoio import TesteComBackend, esperar, retransmissor_do_canal

EMAIL = "vera@aurora.demo"
CONTA = "ent-a"
RAJADA = 500
# The burst starts this long after the number goes on the air: the backend is away by then.
RAJADA_APOS_MS = 4000
# With one number in the tray's menu: the number, "Abrir o MIRU", "Fechar o MIRU".
FECHAR_NA_BANDEJA = 3


class Entrega(TesteComBackend):
    def na_fila_guardada(self):
        """The texts of the burst in the client's store, as another process reads it."""
        arquivo = os.path.join(self.dados, "br.com.miru.cliente", "armazem.sqlite")
        if not os.path.exists(arquivo):
            return 0
        try:
            with sqlite3.connect(f"file:{arquivo}?mode=ro", uri=True, timeout=1) as banco:
                return banco.execute("SELECT count(*) FROM fila_de_saida WHERE CAST(texto AS TEXT) LIKE ?",
                                     ("%Rajada %",)).fetchone()[0]
        except sqlite3.Error:
            return 0

    def rajadas_recebidas_de(self, conta):
        return [m["mensagem"]["texto"] for m in self.backend.mensagens(contaId=conta, tipo="mensagem")
                if m["mensagem"].get("texto", "").startswith("Rajada ")]

    def test_morto_com_sigkill(self):
        self.um_fim("SIGKILL")

    def test_fechado_pela_bandeja(self):
        self.um_fim("Fechar o MIRU")

    def um_fim(self, fim):
        b = self.backend
        conta = f"{CONTA}-{'k' if fim == 'SIGKILL' else 'q'}"
        token = b.pedir("POST", "/tokens-canal", {"email": EMAIL})["tokenCanal"]
        retransmissor, canal = retransmissor_do_canal(b)
        try:
            ambiente = dict(MIRU_CLIENTE_TOKEN=token, MIRU_CLIENTE_API_URL=b.enderecos["MIRU_CLIENTE_API_URL"],
                            MIRU_CLIENTE_CANAL_URL=canal)
            c = self.cliente(**ambiente, MIRU_CLIENTE_URL=b.enderecos["MIRU_CLIENTE_URL"] +
                             f"?inicio=qr&escanearApos=800&painel=0&recarregar=0&rajada={RAJADA}"
                             f"&rajadaApos={RAJADA_APOS_MS}")
            self.tela.janela("MIRU", cliente=c)
            esperar(lambda: b.pedir("GET", "/conexoes")["itens"], 30, 0.3, "o canal conectado")
            b.comando(conta, "abrirSessao")
            b.esperar_mensagem(lambda m: m.get("status") == "ATIVA", 60, o_que=conta + " no ar", contaId=conta,
                               tipo="status")
            # The backend goes away before the first customer writes.
            retransmissor.parar()
            esperar(lambda: self.na_fila_guardada() == RAJADA, 30, 0.3,
                    f"as {RAJADA} mensagens guardadas pelo cliente")
            if fim == "SIGKILL":
                c.processo.kill()
                c.processo.wait()
            else:
                self.tela.escolher_na_bandeja(FECHAR_NA_BANDEJA)
                # It tries for up to 3 s to hand them over, then ends as it always does.
                self.assertEqual(c.esperar_fim(20), 0, c.saida())
            self.assertEqual(self.rajadas_recebidas_de(conta), [])

            # The backend is back; the page this time is no WhatsApp at all (a plain 404), so
            # only the client's own store can bring the messages: no page catches up on them.
            retransmissor.iniciar()
            c = self.cliente(**ambiente, MIRU_CLIENTE_URL=b.enderecos["MIRU_CLIENTE_URL"] + "sem-whatsapp/")
            esperados = [f"Rajada {i}" for i in range(1, RAJADA + 1)]
            esperar(lambda: len(self.rajadas_recebidas_de(conta)) >= RAJADA, 60, 0.5,
                    f"as {RAJADA} mensagens no backend")
            self.assertEqual(self.rajadas_recebidas_de(conta), esperados)
            esperar(lambda: self.na_fila_guardada() == 0, 20, 0.3, "a fila guardada vazia depois da entrega")
        finally:
            retransmissor.parar()



if __name__ == "__main__":
    unittest.main()
