import { desenhos, type NomeIcone } from "./desenhos";

interface Props {
  nome: NomeIcone;
  tamanho?: number;
  className?: string;
}

/** Decorative: the control around the icon carries the words. */
export function Icone({ nome, tamanho = 16, className }: Props) {
  return (
    <svg
      className={className}
      width={tamanho}
      height={tamanho}
      viewBox="0 0 16 16"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.5}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {desenhos[nome]}
    </svg>
  );
}
