import { useId, useRef } from "react";
import { QuadroDialogo } from "../erros/QuadroDialogo";
import { ATALHOS } from "./atalhos";
import "./atalhos.css";

/** "Atalhos do teclado": the host's chords, opened by F1 or Ctrl+/ from anywhere. */
export function DialogoAtalhos({ aoFechar }: { aoFechar: () => void }) {
  const idTitulo = useId();
  const fechar = useRef<HTMLButtonElement>(null);
  return (
    <QuadroDialogo idTitulo={idTitulo} aoEscape={aoFechar} focoInicial={fechar}>
      <h2 id={idTitulo}>Atalhos do teclado</h2>
      <p className="fraco">Funcionam em qualquer tela, também com o cursor dentro do WhatsApp.</p>
      <table className="tabela-atalhos">
        <thead>
          <tr>
            <th scope="col">Teclas</th>
            <th scope="col">O que fazem</th>
          </tr>
        </thead>
        <tbody>
          {ATALHOS.map((a) => (
            <tr key={a.teclas}>
              <td>
                <kbd>{a.teclas}</kbd>
              </td>
              <td>{a.acao}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <div className="dialogo-acoes">
        <button type="button" ref={fechar} className="botao-principal" onClick={aoFechar}>
          Fechar
        </button>
      </div>
    </QuadroDialogo>
  );
}
