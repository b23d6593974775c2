import { Link, useNavigate } from "react-router";
import { TelaAviso } from "./TelaAviso";

/** The router numbers its own history entries; index 0 means we came from outside the page. */
function temHistoricoProprio(): boolean {
  const estado = window.history.state as { idx?: number } | null;
  return typeof estado?.idx === "number" && estado.idx > 0;
}

export function NaoEncontrada() {
  const navegar = useNavigate();
  return (
    <TelaAviso
      codigo="404"
      icone="lupa"
      titulo="Esta página não existe"
      texto="O endereço pode ter mudado, ou o que estava aqui foi excluído."
    >
      <Link to="/" className="botao botao-principal">
        Ir para o Início
      </Link>
      <button type="button" onClick={() => (temHistoricoProprio() ? navegar(-1) : navegar("/"))}>
        Voltar
      </button>
    </TelaAviso>
  );
}
