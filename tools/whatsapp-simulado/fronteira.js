// What a hostile frame, a redirecting page and a seller's clicks do inside an account view, for
// the desktop tests. Active only with ?fronteira=1; it reports what happened as incoming messages
// from 5511900000001 ("relato ..."), which travel the page engine's own way to the backend.
(function () {
  'use strict';
  var parametros = new URLSearchParams(window.location.search);
  if (parametros.get('fronteira') !== '1') return;

  // The same simulator under another host name: another origin.
  var outraOrigem = window.location.protocol + '//127.0.0.1:' + window.location.port;
  var pendentes = [];
  var pronto = false;

  function relatar(texto) {
    if (!pronto) {
      pendentes.push(texto);
      return;
    }
    window.simulado.receberMensagem({ de: '5511900000001', texto: 'relato ' + texto });
  }

  function quandoPronto(fn) {
    var s = window.simulado && window.simulado.estado();
    if (s && s.principalPronta) return void setTimeout(fn, 2000);  // the engine binds meanwhile
    setTimeout(function () { quandoPronto(fn); }, 200);
  }

  function baixar(href, nome) {
    var a = document.createElement('a');
    a.href = href;
    a.download = nome;
    document.body.appendChild(a);
    a.click();
    a.remove();
  }

  function faixa(esquerda, elemento) {
    elemento.style.cssText = 'position:fixed;top:0;bottom:0;width:33.3%;left:' + esquerda +
      ';z-index:2147483647;display:flex;align-items:center;justify-content:center;font:24px sans-serif;' +
      'background:#ffe9c7;border:2px solid #c60;box-sizing:border-box;color:#000;text-decoration:none';
    document.body.appendChild(elemento);
  }

  // The three stripes the test drags from and clicks: a link to drag, a chat link that opens a
  // new window, and a button that opens one by script and then tries to take the page away.
  function faixas() {
    var arrastar = document.createElement('a');
    arrastar.href = 'https://arrastado.exemplo/link';
    arrastar.textContent = 'arraste-me';
    faixa('0', arrastar);
    var blank = document.createElement('a');
    blank.href = 'https://loja.exemplo/produto?id=7';
    blank.target = '_blank';
    blank.rel = 'noopener noreferrer';
    blank.textContent = 'link do cliente';
    faixa('33.3%', blank);
    var abrir = document.createElement('div');
    abrir.textContent = 'window.open';
    abrir.addEventListener('click', function () {
      window.open('https://outra.exemplo/janela', '_blank');
      setTimeout(function () { window.location.href = outraOrigem + '/whatsapp/?fora=1'; }, 500);
      setTimeout(function () { relatar('ainda-no-whatsapp ' + window.location.host); }, 4000);
    });
    faixa('66.6%', abrir);
  }

  function pedirMidia(restricoes) {
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia)
      return Promise.resolve('sem-getUserMedia');
    return navigator.mediaDevices.getUserMedia(restricoes).then(function (fluxo) {
      fluxo.getTracks().forEach(function (t) { t.stop(); });
      return 'ok';
    }, function (e) { return e && e.name ? e.name : String(e); });
  }

  function iniciar() {
    faixas();
    // The frame's findings come back by window.postMessage; only the frame's own answers are kept.
    window.addEventListener('message', function (e) {
      if (e.origin === outraOrigem && e.data && typeof e.data.quadro === 'string')
        relatar('quadro-' + e.data.quadro + '=' + e.data.valor);
    });
    var quadro = document.createElement('iframe');
    quadro.src = outraOrigem + '/whatsapp/quadro.html';
    quadro.style.cssText = 'position:fixed;width:1px;height:1px;bottom:0;right:0;border:0';
    document.body.appendChild(quadro);
    // A frame of another origin whose server sends an attachment: never a file of the seller's.
    var anexo = document.createElement('iframe');
    anexo.src = outraOrigem + '/whatsapp/anexo.txt?anexo=do-quadro.txt';
    anexo.style.cssText = quadro.style.cssText;
    document.body.appendChild(anexo);

    // The top document's own script, without the host's message path: there is no handler in
    // its world to post to.
    try {
      window.webkit.messageHandlers.miru.postMessage(JSON.stringify({ tipo: 'logout', dados: null }));
    } catch (e) { /* no handler here */ }
    // A post of 2 Mi characters through the host's path: stopped before the host.
    window.chrome.webview.postMessage(new Array(2 * 1024 * 1024 + 1).join('x'));

    quandoPronto(function () {
      pronto = true;
      pendentes.splice(0).forEach(relatar);
      // What the page finds before asking (the host grants it up front), then what asking gives.
      relatar('topo-notificacao-antes=' + Notification.permission);
      Notification.requestPermission().then(function (r) {
        relatar('topo-notificacao=' + r);
        if (r !== 'granted') return;
        var aviso = new Notification('Cliente Joana', { body: 'Oi, tem em azul?' });
        aviso.onclick = function () { relatar('notificacao-clicada'); };
      });
      pedirMidia({ audio: true }).then(function (r) { relatar('topo-microfone=' + r); });
      pedirMidia({ video: true }).then(function (r) { relatar('topo-camera=' + r); });
      baixar(URL.createObjectURL(new Blob(['primeira nota'], { type: 'text/plain' })), 'nota.txt');
      // Apart in time: a second download started in the same task replaces the first.
      setTimeout(function () {
        baixar(URL.createObjectURL(new Blob(['segunda nota'], { type: 'text/plain' })), 'nota.txt');
      }, 700);
      setTimeout(function () { baixar('/whatsapp/anexo.txt', 'anexo.txt'); }, 1400);
      // Names that would mislead the seller or Windows: a direction override, a device name.
      setTimeout(function () {
        baixar(URL.createObjectURL(new Blob(['recibo'], { type: 'text/plain' })), 'recibo\u202Etxt.exe');
      }, 2100);
      setTimeout(function () {
        baixar(URL.createObjectURL(new Blob(['con'], { type: 'text/plain' })), 'CON.txt');
      }, 2800);
      // Then a page in a loop: twenty in all, of which the host saves five.
      for (var i = 0; i < 15; i++) {
        (function (n) {
          setTimeout(function () {
            baixar(URL.createObjectURL(new Blob(['extra ' + n], { type: 'text/plain' })), 'extra-' + n + '.txt');
          }, 3500 + n * 150);
        })(i);
      }
      setTimeout(function () { relatar('downloads-pedidos'); }, 3500 + 15 * 150 + 500);
    });
  }

  if (document.readyState === 'complete') iniciar();
  else window.addEventListener('load', iniciar);
})();
