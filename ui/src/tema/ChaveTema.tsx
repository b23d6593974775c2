import { useState } from "react";
import { Icone } from "../icones/Icone";
import { aplicarTema, oposto } from "./tema";
import { useTemaEmVigor } from "./useTemaEmVigor";

/** Square switch in the profile block; it shows where a click leads, not where we are. */
export function ChaveTema() {
  const tema = useTemaEmVigor();
  const [girar, setGirar] = useState(false);
  const escuro = tema === "escuro";
  const rotulo = escuro ? "Mudar para o tema claro" : "Mudar para o tema escuro";
  return (
    <button
      type="button"
      role="switch"
      aria-checked={escuro}
      aria-label={rotulo}
      title={escuro ? "Tema claro" : "Tema escuro"}
      data-tema-atual={tema}
      className="botao-icone"
      onClick={() => {
        setGirar(true);
        aplicarTema(oposto(tema));
      }}
    >
      {/* The key remounts the icon so that each new one spins in. */}
      <span key={tema} className={girar ? "chave-tema-icone gira" : "chave-tema-icone"}>
        <Icone nome={escuro ? "sol" : "lua"} />
      </span>
    </button>
  );
}
