interface Props {
  largura?: number;
  animado?: boolean;
  className?: string;
}

/** The brand's speech balloon, drawn inline so that it follows the accent colour. */
export function BalaoMarca({ largura = 30, animado = false, className }: Props) {
  const classes = ["balao-marca", animado ? "flutua" : "", className ?? ""].filter(Boolean).join(" ");
  return (
    <svg
      className={classes}
      width={largura}
      height={Math.round((largura * 26) / 30)}
      viewBox="0 0 30 26"
      aria-hidden="true"
      focusable="false"
    >
      <path
        className="balao-corpo"
        d="M8 0h14a8 8 0 0 1 8 8v5a8 8 0 0 1-8 8H12.5L6 26v-5.4A8 8 0 0 1 0 13V8a8 8 0 0 1 8-8z"
      />
      <g className="balao-pontos">
        <circle cx="9.5" cy="10.5" r="2" />
        <circle cx="15" cy="10.5" r="2" />
        <circle cx="20.5" cy="10.5" r="2" />
      </g>
    </svg>
  );
}
