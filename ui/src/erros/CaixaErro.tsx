import { useEffect, useRef } from "react";
import { Icone } from "../icones/Icone";
import { camposDoErro, resolverErro } from "./resolver";

interface Props {
  erro: unknown;
  aoTentarDeNovo?: () => void;
  /** The retry is under way: its button says so and waits. */
  tentando?: boolean;
  /**
   * After an action the seller may be far down a long list: the box scrolls into view and
   * takes the focus each time a new error arrives, so the failure is not missed off screen.
   */
  chamarAtencao?: boolean;
}

async function copiar(texto: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(texto);
  } catch {
    // The system may refuse the clipboard; the code stays on screen to be read.
  }
}

export function CaixaErro({ erro, aoTentarDeNovo, tentando = false, chamarAtencao = false }: Props) {
  const caixa = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const elemento = caixa.current;
    if (!chamarAtencao || !elemento) return;
    elemento.scrollIntoView?.({ block: "nearest" });
    elemento.focus({ preventScroll: true });
  }, [chamarAtencao, erro]);
  const resolvido = resolverErro(erro);
  const campos = camposDoErro(erro);
  const semConexao = resolvido.codigo === "SEM_CONEXAO";
  const codigoSuporte = resolvido.nossoProblema ? resolvido.correlacaoId : null;
  return (
    <div role="alert" className="caixa-erro" ref={caixa} tabIndex={chamarAtencao ? -1 : undefined}>
      <span className={semConexao ? "caixa-erro-icone alerta" : "caixa-erro-icone perigo"}>
        <Icone nome={semConexao ? "sem-sinal" : "alerta"} tamanho={18} />
      </span>
      <div className="caixa-erro-texto">
        <strong>{resolvido.titulo}</strong>
        <p>{resolvido.solucao}</p>
        {campos.length > 0 && <p className="fraco">Confira: {campos.join(", ")}.</p>}
        {codigoSuporte && (
          <p className="fraco">
            Código para o suporte: <code>{codigoSuporte}</code>
          </p>
        )}
        {(aoTentarDeNovo || codigoSuporte) && (
          <div className="caixa-erro-acoes">
            {aoTentarDeNovo && (
              <button
                type="button"
                className="botao-principal"
                onClick={aoTentarDeNovo}
                disabled={tentando}
                aria-busy={tentando || undefined}
              >
                {tentando ? "Tentando de novo…" : "Tentar de novo"}
              </button>
            )}
            {codigoSuporte && (
              <button type="button" onClick={() => void copiar(codigoSuporte)}>
                Copiar código do erro
              </button>
            )}
          </div>
        )}
      </div>
    </div>
  );
}
