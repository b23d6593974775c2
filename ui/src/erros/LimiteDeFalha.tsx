import { Component, type ErrorInfo, type ReactNode } from "react";
import { Icone } from "../icones/Icone";

interface Props {
  children: ReactNode;
  /** What failed, in the panel's title: "Esta tela" for a screen, "O MIRU" for the whole frame. */
  oQue?: string;
}

interface Estado {
  falha: unknown;
}

function detalheDa(falha: unknown): string {
  if (falha instanceof Error) return falha.message || falha.name;
  return typeof falha === "string" ? falha : "";
}

/**
 * Keeps a fault in one part of the page from unmounting the rest: the part that threw is
 * replaced by a panel saying so, and "Tentar de novo" draws it again.
 */
export class LimiteDeFalha extends Component<Props, Estado> {
  state: Estado = { falha: null };

  static getDerivedStateFromError(falha: unknown): Estado {
    // A thrown null or undefined still counts as a fault.
    return { falha: falha ?? new Error("falha sem detalhe") };
  }

  componentDidCatch(falha: unknown, info: ErrorInfo) {
    console.error("[miru] falha ao desenhar", falha, info.componentStack);
  }

  render() {
    if (this.state.falha === null) return this.props.children;
    const detalhe = detalheDa(this.state.falha);
    return (
      <section role="alert" className="cartao painel-falha">
        <span className="caixa-erro-icone perigo">
          <Icone nome="alerta" tamanho={20} />
        </span>
        <div className="caixa-erro-texto">
          <h2>{this.props.oQue ?? "Esta tela"} parou por uma falha do sistema</h2>
          <p>O problema é nosso, não seu. Nada do que você salvou se perdeu: tente de novo, ou vá para outra tela pelo menu.</p>
          {detalhe && (
            <p className="fraco">
              O que aconteceu: <code>{detalhe}</code>
            </p>
          )}
          <div className="caixa-erro-acoes">
            <button type="button" className="botao-principal" onClick={() => this.setState({ falha: null })}>
              Tentar de novo
            </button>
          </div>
        </div>
      </section>
    );
  }
}
