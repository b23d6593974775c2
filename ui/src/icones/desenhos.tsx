import type { ReactElement } from "react";

/** Line drawings on a 16 by 16 grid; stroke and colour come from the <svg> around them. */
export const desenhos = {
  inicio: <path d="M2.5 7.2 8 2.5l5.5 4.7V13a.8.8 0 0 1-.8.8H10V10H6v3.8H3.3a.8.8 0 0 1-.8-.8z" />,
  blacklist: (
    <>
      <circle cx="8" cy="8" r="5.5" />
      <path d="m4.1 11.9 7.8-7.8" />
    </>
  ),
  usuarios: (
    <>
      <circle cx="6" cy="5.5" r="2.5" />
      <path d="M1.5 13.5c.4-2.4 2.2-4 4.5-4s4.1 1.6 4.5 4" />
      <path d="M10.5 3.2a2.5 2.5 0 0 1 0 4.6M12.2 9.8c1.2.6 2 1.9 2.3 3.7" />
    </>
  ),
  conversas: (
    <>
      <path d="M2 4.5A2 2 0 0 1 4 2.5h6a2 2 0 0 1 2 2V8a2 2 0 0 1-2 2H6.5L4 12v-2a2 2 0 0 1-2-2z" />
      <path d="M12 6h.5a1.5 1.5 0 0 1 1.5 1.5V11a1.5 1.5 0 0 1-1.5 1.5V14l-2.2-1.5H8.5" />
    </>
  ),
  fechar: <path d="m4 4 8 8M12 4l-8 8" />,
  enviadas: <path d="M14 2 7 9M14 2l-4.5 12L7 9 2 6.5z" />,
  mensagens: (
    <>
      <path d="M2.5 3.5h11v7.5H6l-3.5 2.5z" />
      <path d="M5.5 6.5h5M5.5 8.5h3" />
    </>
  ),
  "no-ar": (
    <>
      <circle cx="8" cy="8" r="1.5" />
      <path d="M5.2 10.8a4 4 0 0 1 0-5.6M10.8 5.2a4 4 0 0 1 0 5.6M3.1 12.9a7 7 0 0 1 0-9.8M12.9 3.1a7 7 0 0 1 0 9.8" />
    </>
  ),
  numeros: (
    <>
      <rect x="4.5" y="1.5" width="7" height="13" rx="1.5" />
      <path d="M7 12.2h2" />
    </>
  ),
  calendario: (
    <>
      <rect x="2" y="3" width="12" height="11" rx="1.5" />
      <path d="M2 6.5h12M5.5 1.5v3M10.5 1.5v3" />
    </>
  ),
  "contato-novo": (
    <>
      <circle cx="6.5" cy="5.5" r="2.5" />
      <path d="M2 13.5c.4-2.4 2.2-4 4.5-4 1 0 1.9.3 2.6.8M12.5 9v5M10 11.5h5" />
    </>
  ),
  falha: (
    <>
      <circle cx="8" cy="8" r="6" />
      <path d="M8 4.8v3.7M8 11v.2" />
    </>
  ),
  alerta: <path d="M8 2 1.5 13.5h13zM8 6.5v3.2M8 11.5v.2" />,
  "sem-sinal": (
    <>
      <path d="M1.5 6.2a9.5 9.5 0 0 1 13 0M3.8 8.6a6.2 6.2 0 0 1 8.4 0M6 11a3 3 0 0 1 4 0M8 13.2v.1" />
      <path d="m2 2 12 12" />
    </>
  ),
  check: <path d="m3 8.5 3 3 7-7" />,
  cadeado: (
    <>
      <rect x="3" y="7" width="10" height="7" rx="1.5" />
      <path d="M5.5 7V5a2.5 2.5 0 0 1 5 0v2M8 10v1.5" />
    </>
  ),
  lupa: (
    <>
      <circle cx="7" cy="7" r="4.5" />
      <path d="m10.5 10.5 4 4" />
    </>
  ),
  sair: (
    <>
      <path d="M6.5 2.5H3.5a1 1 0 0 0-1 1v9a1 1 0 0 0 1 1h3" />
      <path d="M10.5 5 13.5 8l-3 3M13.5 8H6" />
    </>
  ),
  lua: <path d="M13.5 9.8A5.8 5.8 0 0 1 6.2 2.5a5.8 5.8 0 1 0 7.3 7.3z" />,
  sol: (
    <>
      <circle cx="8" cy="8" r="3" />
      <path d="M8 1v1.5M8 13.5V15M1 8h1.5M13.5 8H15M3 3l1 1M12 12l1 1M3 13l1-1M12 4l1-1" />
    </>
  ),
  "tres-pontos": (
    <>
      <circle cx="3.5" cy="8" r=".6" />
      <circle cx="8" cy="8" r=".6" />
      <circle cx="12.5" cy="8" r=".6" />
    </>
  ),
  mais: <path d="M8 3v10M3 8h10" />,
  "sino-mudo": (
    <>
      <path d="M4 11.5h8.5c-.9-.8-1.5-1.9-1.5-3.3V6.8a3 3 0 0 0-5.2-2" />
      <path d="M5 6.5v1.7c0 1.4-.6 2.5-1.5 3.3M6.8 13.5a1.3 1.3 0 0 0 2.4 0M2.5 2.5l11 11" />
    </>
  ),
  pessoa: (
    <>
      <circle cx="8" cy="5.5" r="2.8" />
      <path d="M2.8 14c.5-2.8 2.6-4.6 5.2-4.6s4.7 1.8 5.2 4.6" />
    </>
  ),
  lixeira: (
    <>
      <path d="M2.5 4.5h11M6.5 4.5V3a1 1 0 0 1 1-1h1a1 1 0 0 1 1 1v1.5" />
      <path d="M3.8 4.5 4.5 13a1.2 1.2 0 0 0 1.2 1.1h4.6A1.2 1.2 0 0 0 11.5 13l.7-8.5M6.8 7v4.5M9.2 7v4.5" />
    </>
  ),
  seta: <path d="M3 8h10M9 4l4 4-4 4" />,
  "seta-cima": <path d="M8 13V3M4 7l4-4 4 4" />,
  "seta-baixo": <path d="M8 3v10M4 9l4 4 4-4" />,
  olho: (
    <>
      <path d="M1.5 8S4 3.5 8 3.5 14.5 8 14.5 8 12 12.5 8 12.5 1.5 8 1.5 8z" />
      <circle cx="8" cy="8" r="2" />
    </>
  ),
} satisfies Record<string, ReactElement>;

export type NomeIcone = keyof typeof desenhos;
