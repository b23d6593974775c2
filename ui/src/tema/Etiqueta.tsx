const APARENCIAS: Record<string, string> = {
  ativa: "etiqueta-ok",
  ativo: "etiqueta-ok",
  ATIVA: "etiqueta-ok",
  CONCLUIDA: "etiqueta-ok",
  HIBERNADA: "etiqueta-alerta",
  DESCONECTADA: "etiqueta-alerta",
  alerta: "etiqueta-alerta",
  FALHOU: "etiqueta-perigo",
  bloqueado: "etiqueta-perigo",
};

/** A pill whose look follows the state it names; `valor` picks the look, `children` the words. */
export function Etiqueta({ valor, children }: { valor: string; children?: React.ReactNode }) {
  const aparencia = Object.hasOwn(APARENCIAS, valor) ? APARENCIAS[valor] : "";
  return <span className={aparencia ? `etiqueta ${aparencia}` : "etiqueta"}>{children ?? valor}</span>;
}
