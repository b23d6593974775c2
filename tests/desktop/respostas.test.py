"""The backend's answers as the shell page gets them from the host's app-page server: the real
client against the backend simulator. A JSON error keeps its type, so the page reads the
backend's own code (not "being updated"); a contact photo keeps its type, so it is drawn."""
import time
import unittest

from apoio import esperar, TesteComBackend

EMAIL, SENHA = "vera@aurora.demo", "miru-demo-2025"
ENTRAR_NA_PAGINA = (323, 502)
# The content area, right of the side menu and below the tab bar, down to the waiting field.
CONTEUDO = (250, 50, 1030, 420)
# The simulator's portraits are squares of these colours (the initials' circles are pastel).
CORES_DOS_RETRATOS = [(0xFF, 0x8A, 0x5B), (0x5B, 0x9B, 0xFF), (0x52, 0xC4, 0x8A), (0xC7, 0x7D, 0xFF), (0xF2, 0xB1, 0x34)]


def pixels_de_retrato(largura, altura, dados):
    """How many pixels are drawn in a portrait's colour."""
    conta = 0
    for i in range(0, largura * altura * 3, 3):
        r, g, b = dados[i], dados[i + 1], dados[i + 2]
        if any(abs(r - cr) <= 6 and abs(g - cg) <= 6 and abs(b - cb) <= 6 for cr, cg, cb in CORES_DOS_RETRATOS):
            conta += 1
    return conta


class Respostas(TesteComBackend):
    def setUp(self):
        super().setUp()
        self.addCleanup(self.backend.pedir, "DELETE", "/falhas")

    def abrir_e_entrar(self):
        b = self.backend
        token = b.pedir("POST", "/tokens-canal", {"email": EMAIL})["tokenCanal"]
        c = self.cliente(MIRU_CLIENTE_TOKEN=token,
                         MIRU_CLIENTE_API_URL=b.enderecos["MIRU_CLIENTE_API_URL"],
                         MIRU_CLIENTE_CANAL_URL=b.enderecos["MIRU_CLIENTE_CANAL_URL"],
                         MIRU_CLIENTE_URL=b.enderecos["MIRU_CLIENTE_URL"] + "?painel=0")
        casca = self.tela.janela("MIRU", cliente=c)
        marca = len(b.linhas_do_log())
        self.tela.esperar_laranja(casca, *ENTRAR_NA_PAGINA, "o formulario de entrada da pagina")
        self.tela.digitar(casca, EMAIL, SENHA)
        b.esperar_log("GET /v1/me 200", depois=marca)
        return c, casca, marca

    def test_um_404_do_backend_diz_nao_encontramos(self):
        b = self.backend
        b.pedir("POST", "/falhas", {"metodo": "GET", "caminho": "/v1/inicio", "status": 404})
        c, casca, marca = self.abrir_e_entrar()
        b.esperar_log("GET /v1/inicio 404", depois=marca)

        def lido():
            texto = self.tela.texto(casca, *CONTEUDO)
            return texto if "encontramos" in texto or "atualizando" in texto else None
        texto = esperar(lido, 20, 0.5, "a caixa de erro do inicio")
        self.tela.foto("respostas-404")
        self.assertIn("Não encontramos o que você procurava", texto)
        self.assertNotIn("atualizando", texto)

    def test_a_foto_de_um_contato_aparece(self):
        c, casca, marca = self.abrir_e_entrar()
        self.backend.esperar_log("/foto 200", depois=marca)
        # Drawn once the blob (with its type) became an image; without a type it stays initials.
        contar = lambda: pixels_de_retrato(*self.tela.pixels(casca))
        try:
            esperar(lambda: contar() > 1500, 20, 0.5, "um retrato no campo de espera")
        finally:
            time.sleep(0.5)
            self.tela.foto("respostas-fotos")


if __name__ == "__main__":
    unittest.main(verbosity=2)
