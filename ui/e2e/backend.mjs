// Small mock backends shared by the scenarios.
export const EU = {
  usuario: { id: "u-1", nome: "Ana Souza" },
  cliente: { nome: "Loja Azul" },
  permissoes: ["me:ler", "optout:ler", "usuarios:ler", "equipes:ler"],
};

/** A session that exists: the refresh cookie works and /v1/me knows the user. */
export function comSessao(eu = EU) {
  return (pedido) => {
    if (pedido.caminho === "/v1/auth/refresh") return { json: { accessToken: "tk" } };
    if (pedido.caminho === "/v1/me") return { json: eu };
    if (pedido.caminho === "/v1/me/tema") return { status: 204 };
    if (pedido.caminho === "/v1/auth/recuperar") return { json: { ligada: true } };
    // A quiet home: nobody waiting and no notices.
    if (pedido.caminho === "/v1/inicio") return { json: { visao: "meu_dia", numeros: [], esperando: [], semLeitura: [] } };
    if (pedido.caminho === "/v1/avisos-operacao") return { json: { itens: [] } };
    return undefined;
  };
}

export function semSessao(extra = () => undefined) {
  return (pedido) => {
    if (pedido.caminho === "/v1/auth/refresh") return { status: 401, json: { codigo: "NAO_AUTENTICADO" } };
    return extra(pedido);
  };
}
