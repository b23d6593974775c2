import type { ReactNode } from "react";
import { Icone } from "../icones/Icone";
import type { NomeIcone } from "../icones/desenhos";
import "./telas.css";

interface Props {
  codigo: string;
  icone: NomeIcone;
  titulo: string;
  texto: string;
  children: ReactNode;
}

/** The common card of the access-denied and not-found screens. */
export function TelaAviso({ codigo, icone, titulo, texto, children }: Props) {
  return (
    <section className="cartao tela-aviso">
      <span className="tela-aviso-codigo">{codigo}</span>
      <span className="tela-aviso-icone">
        <Icone nome={icone} tamanho={32} />
      </span>
      <h1>{titulo}</h1>
      <p>{texto}</p>
      <div className="tela-aviso-acoes">{children}</div>
    </section>
  );
}
