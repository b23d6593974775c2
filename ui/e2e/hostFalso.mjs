// A stand-in for the desktop host's bridge, installed before the page's own scripts.
// It records every command and changes nothing by itself: lists reach the page only
// through __anunciar, as the real host announces them.
export async function instalarHostFalso(contexto, { janela = "casca", abas = [], respostas = {} } = {}) {
  await contexto.addInitScript(
    ({ janela, abas, respostas }) => {
      window.__chamadas = [];
      window.__mensagens = [];
      window.__lista = abas;
      const ouvintes = new Map();
      window.miruHost = {
        janela,
        invoke(comando, args) {
          window.__chamadas.push([comando, args]);
          if (comando === "abas_listar") return Promise.resolve(structuredClone(window.__lista));
          return Promise.resolve(Object.hasOwn(respostas, comando) ? structuredClone(respostas[comando]) : null);
        },
        listen(evento, fn) {
          if (!ouvintes.has(evento)) ouvintes.set(evento, new Set());
          ouvintes.get(evento).add(fn);
          // As the host does: the subscription settles later, and each event comes as {payload}.
          return Promise.resolve(() => void ouvintes.get(evento).delete(fn));
        },
      };
      // Any other host event, as the host emits it to its pages.
      window.__emitir = (evento, payload) => {
        for (const fn of ouvintes.get(evento) ?? []) fn({ payload: structuredClone(payload) });
      };
      window.__anunciar = (lista) => {
        window.__lista = lista;
        for (const fn of ouvintes.get("abas://atualizadas") ?? []) fn({ payload: structuredClone(lista) });
      };
      // What the host's page-message shim offers the login window.
      window.chrome = { webview: { postMessage: (m) => window.__mensagens.push(m) } };
    },
    { janela, abas, respostas },
  );
}

export const chamadas = (pagina, comando) =>
  pagina.evaluate((c) => window.__chamadas.filter(([nome]) => nome === c).map(([, args]) => args), comando);
