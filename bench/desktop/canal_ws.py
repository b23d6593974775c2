"""The backend's side of the client channel, reduced to what the desktop benchmarks need: a
WebSocket server on 127.0.0.1 (RFC 6455, no extensions) that takes one connection at a time,
sends commands and keeps every message the peer sends with the CLOCK_MONOTONIC instant at which
its last byte was read. The client and the floor talk to this same code, so both round trips are
timed at the same place."""
import base64
import hashlib
import json
import socket
import threading
import time

_GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


def _ler_quadro(buffer):
    """(fin, opcode, payload) of the first whole frame in `buffer`, consumed; None if incomplete."""
    if len(buffer) < 2:
        return None
    fin = buffer[0] & 0x80
    opcode = buffer[0] & 0x0F
    mascarado = buffer[1] & 0x80
    tamanho = buffer[1] & 0x7F
    pos = 2
    if tamanho == 126:
        if len(buffer) < 4:
            return None
        tamanho = int.from_bytes(buffer[2:4], "big")
        pos = 4
    elif tamanho == 127:
        if len(buffer) < 10:
            return None
        tamanho = int.from_bytes(buffer[2:10], "big")
        pos = 10
    mascara = b""
    if mascarado:
        if len(buffer) < pos + 4:
            return None
        mascara = bytes(buffer[pos:pos + 4])
        pos += 4
    if len(buffer) < pos + tamanho:
        return None
    carga = bytes(buffer[pos:pos + tamanho])
    del buffer[:pos + tamanho]
    if mascara and carga:
        repetida = (mascara * (tamanho // 4 + 1))[:tamanho]
        carga = (int.from_bytes(carga, "big") ^ int.from_bytes(repetida, "big")).to_bytes(tamanho, "big")
    return fin, opcode, carga


def _quadro(opcode, carga):
    n = len(carga)
    if n < 126:
        cabeca = bytes([0x80 | opcode, n])
    elif n < 1 << 16:
        cabeca = bytes([0x80 | opcode, 126]) + n.to_bytes(2, "big")
    else:
        cabeca = bytes([0x80 | opcode, 127]) + n.to_bytes(8, "big")
    return cabeca + carga


class Canal:
    def __init__(self):
        self._servidor = socket.create_server(("127.0.0.1", 0))
        self.porta = self._servidor.getsockname()[1]
        self._conexao = None
        self._envio = threading.Lock()
        self._mudou = threading.Condition()
        self.mensagens = []  # (instant in ns, decoded message), in arrival order
        threading.Thread(target=self._aceitar, daemon=True).start()

    @property
    def endereco_ws(self):
        return f"ws://127.0.0.1:{self.porta}/v1/canal-cliente"

    @property
    def endereco_http(self):
        return f"http://127.0.0.1:{self.porta}/v1/canal-cliente"

    def fechar(self):
        self._servidor.close()
        if self._conexao:
            self._conexao.close()

    def _aceitar(self):
        while True:
            try:
                s, _ = self._servidor.accept()
            except OSError:
                return
            threading.Thread(target=self._servir, args=(s,), daemon=True).start()

    def _servir(self, s):
        s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        dados = b""
        while b"\r\n\r\n" not in dados:
            bloco = s.recv(4096)
            if not bloco:
                s.close()
                return
            dados += bloco
        cabeca, resto = dados.split(b"\r\n\r\n", 1)
        chave = b""
        for linha in cabeca.split(b"\r\n")[1:]:
            nome, _, valor = linha.partition(b":")
            if nome.strip().lower() == b"sec-websocket-key":
                chave = valor.strip()
        aceite = base64.b64encode(hashlib.sha1(chave + _GUID).digest())
        s.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  b"Sec-WebSocket-Accept: " + aceite + b"\r\n\r\n")
        with self._mudou:
            self._conexao = s
            self._mudou.notify_all()
        buffer = bytearray(resto)
        instante = time.monotonic_ns()
        partes = []
        while True:
            quadro = _ler_quadro(buffer)
            if quadro is None:
                try:
                    bloco = s.recv(1 << 16)
                except OSError:
                    break
                instante = time.monotonic_ns()
                if not bloco:
                    break
                buffer += bloco
                continue
            fin, opcode, carga = quadro
            if opcode == 0x8:
                self._enviar_quadro(s, 0x8, carga[:2])
                break
            if opcode == 0x9:
                self._enviar_quadro(s, 0xA, carga)
                continue
            if opcode == 0xA:
                continue
            partes.append(carga)
            if not fin:
                continue
            texto = b"".join(partes).decode("utf-8", "replace")
            partes = []
            try:
                mensagem = json.loads(texto)
            except ValueError:
                mensagem = texto
            with self._mudou:
                self.mensagens.append((instante, mensagem))
                self._mudou.notify_all()
        s.close()
        with self._mudou:
            if self._conexao is s:
                self._conexao = None
            self._mudou.notify_all()

    def _enviar_quadro(self, s, opcode, carga):
        with self._envio:
            try:
                s.sendall(_quadro(opcode, carga))
            except OSError:
                pass

    def esperar_conexao(self, prazo=60.0):
        with self._mudou:
            if not self._mudou.wait_for(lambda: self._conexao is not None, prazo):
                raise AssertionError("o canal nao recebeu conexao")

    def enviar(self, mensagem):
        """Sends one message as one text frame; gives back the instant just before the send."""
        carga = json.dumps(mensagem, separators=(",", ":")).encode()
        s = self._conexao
        if s is None:
            raise AssertionError("canal sem conexao")
        instante = time.monotonic_ns()
        self._enviar_quadro(s, 0x1, carga)
        return instante

    def esperar(self, condicao, prazo=60.0, desde=0, o_que="mensagem"):
        """The first (instant, message) from index `desde` on for which condicao(message) holds."""
        fim = time.monotonic() + prazo
        with self._mudou:
            while True:
                for i in range(desde, len(self.mensagens)):
                    if condicao(self.mensagens[i][1]):
                        return self.mensagens[i]
                desde = len(self.mensagens)
                resta = fim - time.monotonic()
                if resta <= 0:
                    raise AssertionError(f"esperei {prazo} s por: {o_que}")
                self._mudou.wait(resta)
