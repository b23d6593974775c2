interface Props {
  o?: string;
}

export function Carregando({ o = "os dados" }: Props) {
  return (
    <div role="status" className="carregando">
      <div className="esqueleto" aria-hidden="true">
        <span />
        <span />
        <span />
      </div>
      <p className="fraco">Carregando {o}…</p>
    </div>
  );
}
