import { useState } from "react";

interface Props {
  name: string;
  autoComplete?: string;
  minimo?: number;
  autoFocus?: boolean;
}

function Olho({ cortado }: { cortado: boolean }) {
  return (
    <svg
      width="20"
      height="20"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.8}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
    >
      <path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z" />
      <circle cx="12" cy="12" r="3" />
      {cortado && <path d="m3 3 18 18" />}
    </svg>
  );
}

export function CampoSenha({ name, autoComplete = "current-password", minimo, autoFocus }: Props) {
  const [visivel, setVisivel] = useState(false);
  const rotulo = visivel ? "Esconder a senha" : "Mostrar a senha";
  return (
    <span className="campo-senha">
      <input
        name={name}
        type={visivel ? "text" : "password"}
        autoComplete={autoComplete}
        required
        spellCheck={false}
        maxLength={128}
        minLength={minimo}
        autoFocus={autoFocus}
      />
      <button
        type="button"
        className="campo-senha-botao"
        aria-label={rotulo}
        title={rotulo}
        onClick={() => setVisivel((v) => !v)}
      >
        <Olho cortado={visivel} />
      </button>
    </span>
  );
}
