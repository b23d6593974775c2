// The desktop host as the page meets it: the real app bridge (ponteDoApp.mjs) over a stub of one
// platform's native channel, installed before the page's own scripts. The stub answers commands
// as the host's handler would, records every one and changes nothing by itself: lists reach the
// page only through __anunciar, as the real host announces them, in that platform's own way.
import { scriptDaPonteDoApp } from "./ponteDoApp.mjs";

/** The platforms whose channel the scenarios run through, one row each. */
export const CANAIS = ["gtk", "webview2"];

export async function instalarHostFalso(contexto, { canal, janela = "casca", abas = [], respostas = {} } = {}) {
  if (!CANAIS.includes(canal)) throw new Error(`canal desconhecido: ${canal}`);
  await contexto.addInitScript(
    ({ canal, abas, respostas }) => {
      if (window.top !== window) return;
      window.__chamadas = [];
      window.__mensagens = [];
      window.__lista = abas;
      const atender = (comando, args) => {
        window.__chamadas.push([comando, args]);
        if (comando === "abas_listar") return { ok: true, valor: structuredClone(window.__lista) };
        return { ok: true, valor: Object.hasOwn(respostas, comando) ? structuredClone(respostas[comando]) : null };
      };
      let emitir;
      if (canal === "gtk") {
        // WebKit's script message handler with reply: the request arrives as JSON, the reply is text.
        window.webkit = {
          messageHandlers: {
            miruHost: {
              postMessage: (pedido) => {
                const { comando, args } = JSON.parse(JSON.stringify(pedido));
                return Promise.resolve(JSON.stringify(atender(comando, args)));
              },
            },
          },
        };
        // The host's page-message shim (the login window posts its sign-in through it).
        window.chrome = { webview: { postMessage: (m) => window.__mensagens.push(m) } };
        // What the GTK backend evaluates in its pages to emit an event.
        emitir = (evento, carga) =>
          window.__miruHostEntregar && window.__miruHostEntregar(evento, JSON.parse(JSON.stringify(carga)));
      } else {
        // WebView2's chrome.webview: strings are page messages, objects the bridge's calls; the
        // host answers and emits with posted JSON messages, which arrive later as "message" events.
        // A message port delivers them as the runtime does: a task of their own, cloned, and untouched
        // by a test's fake clock.
        const webview = new EventTarget();
        const { port1, port2 } = new MessageChannel();
        port2.onmessage = (e) => webview.dispatchEvent(new MessageEvent("message", { data: e.data }));
        const postar = (dados) => port1.postMessage(dados);
        webview.postMessage = (m) => {
          if (typeof m === "string") {
            window.__mensagens.push(m);
            return;
          }
          const pedido = structuredClone(m);
          if (typeof pedido?.miruInvocacao !== "number") return;
          postar({ miruResposta: pedido.miruInvocacao, ...atender(pedido.comando, pedido.args ?? {}) });
        };
        window.chrome = { webview };
        emitir = (evento, carga) => postar({ miruEvento: evento, carga });
      }
      // Any other host event, as the host emits it to its pages.
      window.__emitir = emitir;
      window.__anunciar = (lista) => {
        window.__lista = lista;
        emitir("abas://atualizadas", lista);
      };
    },
    { canal, abas, respostas },
  );
  // The page is served over http here; the host's own pages are on miru:.
  await contexto.addInitScript({ content: scriptDaPonteDoApp(canal, janela, "http:") });
}

export const chamadas = (pagina, comando) =>
  pagina.evaluate((c) => window.__chamadas.filter(([nome]) => nome === c).map(([, args]) => args), comando);
